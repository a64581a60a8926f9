// One qrvrestore run in the current folder: the way back after qrvreplace.
// What goes back is the newest backup of Qrvdata.sds, and in the autosave
// folder ..\saves\Auto Save\ the backup that the same qrvreplace run made,
// and only over what that run left: Qrvdata.sds must be exactly that backup
// cleaned, with its count set (the clean made again in memory, as qrvreplace
// certifies), and the autosave that clean too (or missing, when that run
// found none). A file the server has saved into since is never replaced.
// Then, in this order, each step on the disk before the next: the clean is
// written as Qrvdata.out (so that qrvreplace puts it back in one run); the
// autosave's backup is copied as a new file, checked and swapped with the
// autosave (or the clean moved away, where that run found none); last, the
// backup of Qrvdata.sds the same way. The backups stay as they are, under
// their names. A run stopped anywhere leaves each name a whole database, and
// a run again finishes the job. Every path ends with the prompt and the key
// wait.
#pragma once

#include "io/frame.h"
#include "restore/messages.h"

namespace qrv {

// The codes of a run, each with its error line: the exit status.
enum class RestoreCode : int {
  kDone = 0,       // Qrvdata.sds (and the autosave) the old ones again, the clean in Qrvdata.out
  kNoBackup = -1,  // no backup of Qrvdata.sds in this folder
  kBackupNotUsable = -2,     // the newest backup unreadable, too large, held, or not cleanable
  kSavedSince = -3,          // Qrvdata.sds is neither the backup's clean nor the backup
  kInputNotUsable = -4,      // folder held; Qrvdata.sds a link, missing, unreadable, held,
                             // or another user's clean
  kOutputThere = -5,         // Qrvdata.out there and not the clean, a link, or unreadable
  kAutosaveSavedSince = -6,  // the autosave is neither the clean nor its backup nor missing
  kAutosaveNotUsable = -7,   // the autosave folder held; the autosave or its backup a link,
                             // unreadable, the database, or another user's clean
  kNoRoom = -8,              // a disk has no room for the clean and the copies
  kChanged = -9,             // a backup, Qrvdata.sds or the autosave moved under the run
  kOutputFailed = -10,       // the clean not written as Qrvdata.out
  kAutosaveFailed = -11,     // the autosave's backup not put back
  kRestoreFailed = -12,      // the backup of Qrvdata.sds not put back
};

// Every code once, with its error line.
inline constexpr CodeLine<RestoreCode> kRestoreCodes[] = {
    {RestoreCode::kDone, ""},
    codeLine<RestoreCode::kNoBackup>(),
    codeLine<RestoreCode::kBackupNotUsable>(),
    codeLine<RestoreCode::kSavedSince>(),
    codeLine<RestoreCode::kInputNotUsable>(),
    codeLine<RestoreCode::kOutputThere>(),
    codeLine<RestoreCode::kAutosaveSavedSince>(),
    codeLine<RestoreCode::kAutosaveNotUsable>(),
    codeLine<RestoreCode::kNoRoom>(),
    codeLine<RestoreCode::kChanged>(),
    codeLine<RestoreCode::kOutputFailed>(),
    codeLine<RestoreCode::kAutosaveFailed>(),
    codeLine<RestoreCode::kRestoreFailed>(),
};

constexpr Refusal<RestoreCode> refusal(RestoreCode code, std::string_view cause) {
  return refusalIn(kRestoreCodes, code, cause);
}

// The work of a run, without the banner, prompt and key wait.
RestoreCode restoreDatabase();

// Runs the whole program and returns its code, the exit status.
RestoreCode runRestorer();

}  // namespace qrv
