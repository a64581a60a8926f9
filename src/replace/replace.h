// One qrvreplace run in the current folder: the operator's last hand steps
// after qrvclean and qrvsetcount. Qrvdata.out is certified as the exact
// clean, with its count, of the Qrvdata.sds beside it, the way qrvsetcount
// checks it. Then, in this order: Qrvdata.sds gets a dated backup beside it
// (a hard link, or a checked copy where links are refused); the autosave
// folder ..\saves\Auto Save\ gets a backup of its Qrvdata.sds and then the
// clean, as a new file swapped with it; last, Qrvdata.out is swapped with
// Qrvdata.sds (place/swap.h; a rename over it where the system has no
// exchange). Each step is on the disk before the next starts, and no name
// that exists is written over but those two steps' targets, so a stop at
// any point leaves a complete Qrvdata.sds, the clean in Qrvdata.out or in
// Qrvdata.sds, and a run again finishes the job. Every path ends with the
// prompt and the key wait.
#pragma once

#include "io/frame.h"
#include "replace/autosave_messages.h"
#include "replace/hand_messages.h"
#include "replace/messages.h"

namespace qrv {

// The codes of a run, each with its error line: the exit status.
enum class ReplaceCode : int {
  kDone = 0,                // Qrvdata.sds is the clean, and the autosave as the run said
  kNoOutput = -1,           // no Qrvdata.out, and Qrvdata.sds is no clean of its newest backup
  kOutputNotUsable = -2,    // Qrvdata.out no regular file, unreadable, or Qrvdata.sds itself
  kOutputNotTheClean = -3,  // shorter, longer or other than the clean of Qrvdata.sds
  kWithoutCount = -4,       // the clean, but its count not written: run qrvsetcount
  kInputNotLoaded = -5,     // Qrvdata.sds missing, unreadable, held, too large, no memory
  kInputNotCleanable = -6,  // Qrvdata.sds fails its count check or its census
  kNoRoom = -7,             // a disk has no room for the clean or a backup that is a copy
  kAutosaveNotUsable = -8,  // the autosave folder held, or its Qrvdata.sds no regular file
  kChanged = -9,            // Qrvdata.sds, Qrvdata.out or the autosave moved under the run
  kBackupFailed = -10,      // the backup of Qrvdata.sds not made and checked
  kAutosaveFailed = -11,    // the autosave's backup or its clean not made and checked
  kReplaceFailed = -12,     // Qrvdata.out not put in place of Qrvdata.sds
};

// Every code once, with its error line: the one list that the error lines,
// the tests and the operator's guide are checked against.
inline constexpr CodeLine<ReplaceCode> kReplaceCodes[] = {
    {ReplaceCode::kDone, ""},
    codeLine<ReplaceCode::kNoOutput>(),
    codeLine<ReplaceCode::kOutputNotUsable>(),
    codeLine<ReplaceCode::kOutputNotTheClean>(),
    codeLine<ReplaceCode::kWithoutCount>(),
    codeLine<ReplaceCode::kInputNotLoaded>(),
    codeLine<ReplaceCode::kInputNotCleanable>(),
    codeLine<ReplaceCode::kNoRoom>(),
    codeLine<ReplaceCode::kAutosaveNotUsable>(),
    codeLine<ReplaceCode::kChanged>(),
    codeLine<ReplaceCode::kBackupFailed>(),
    codeLine<ReplaceCode::kAutosaveFailed>(),
    codeLine<ReplaceCode::kReplaceFailed>(),
};

constexpr Refusal<ReplaceCode> refusal(ReplaceCode code, std::string_view cause) {
  return refusalIn(kReplaceCodes, code, cause);
}

// The work of a run, without the banner, prompt and key wait.
ReplaceCode replaceDatabase();

// Runs the whole program and returns its code, the exit status.
ReplaceCode runReplacer();

}  // namespace qrv
