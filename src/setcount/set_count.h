// One qrvsetcount run in the current folder. It writes a count only into
// the exact clean of the "Qrvdata.sds" beside it: it loads Qrvdata.sds,
// checks and cleans it in memory exactly as qrvclean does, and compares
// Qrvdata.out with that clean, the header's count bytes aside. Only when
// they are equal does it settle the count (header.h) and write the clean with
// it as a new file renamed over Qrvdata.out (io/sealed_file.h). Neither file
// is ever written into; every refusal says what is wrong and changes
// nothing. Every path ends with the prompt and the key wait.
#pragma once

#include "io/frame.h"
#include "setcount/messages.h"

namespace qrv {

// The codes of a run, each with its error line: the exit status.
enum class SetCountCode : int {
  kDone = 0,                // Qrvdata.out holds its count: written, or already right
  kOutputNotLoaded = -1,    // Qrvdata.out missing, no regular file, or unreadable
  kOutputNotTheClean = -2,  // Qrvdata.out shorter, longer, or other than the clean
  kInputNotLoaded = -3,     // Qrvdata.sds missing, unreadable, 2 GiB or more, no memory
  kInputNotCleanable = -4,  // Qrvdata.sds fails its count check or its census
  kOutputIsTheInput = -5,   // Qrvdata.out is Qrvdata.sds under another name
  kNotWritten = -6,         // no memory for the clean, or the new file not written and checked
  kNoCountAgrees = -7,      // every count written would change the count found
  kInputChanged = -8,       // Qrvdata.sds written, cut or replaced while the run used it
};

// Every code once, with its error line: the one list that the error lines,
// the tests and the operator's guide are checked against.
inline constexpr CodeLine<SetCountCode> kSetCountCodes[] = {
    {SetCountCode::kDone, ""},
    codeLine<SetCountCode::kOutputNotLoaded>(),
    codeLine<SetCountCode::kOutputNotTheClean>(),
    codeLine<SetCountCode::kInputNotLoaded>(),
    codeLine<SetCountCode::kInputNotCleanable>(),
    codeLine<SetCountCode::kOutputIsTheInput>(),
    codeLine<SetCountCode::kNotWritten>(),
    codeLine<SetCountCode::kNoCountAgrees>(),
    codeLine<SetCountCode::kInputChanged>(),
};

constexpr Refusal<SetCountCode> refusal(SetCountCode code, std::string_view cause) {
  return refusalIn(kSetCountCodes, code, cause);
}

// The work of a run, without the banner, prompt and key wait.
SetCountCode setCount();

// Runs the whole program and returns its code, the exit status.
SetCountCode runCountSetter();

}  // namespace qrv
