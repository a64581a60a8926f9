// One qrvclean run in the current folder: the frame, the census stage and
// the cleaning stage, in that order, stopping at the first failure. Every
// path ends with the prompt and the key wait.
#pragma once

#include "io/frame.h"
#include "run/messages.h"

namespace qrv {

// The codes of a run, each with its error line: the exit status.
enum class ExitCode : int {
  kSuccess = 0,
  kInputNotLoaded = -1,  // Qrvdata.sds could not be loaded whole
  // Qrvdata.sds moved under the run while Qrvdata.out was left as it was:
  // the code an operator has always had for an input that cannot be used.
  kInputChanged = kInputNotLoaded,
  kCountMismatch = -3,       // the tags found differ from the header's count
  kObjectsUnaccounted = -4,  // objects of no known class
  kOutputStageFailed = -6,   // refused, no memory, or Qrvdata.out not written and checked
};

// Every code once, with its error line: the one list that the error lines,
// the tests and the operator's guide are checked against.
inline constexpr CodeLine<ExitCode> kExitCodes[] = {
    {ExitCode::kSuccess, ""},
    codeLine<ExitCode::kInputNotLoaded>(),
    {ExitCode::kCountMismatch, cleantext::kError3},
    {ExitCode::kObjectsUnaccounted, cleantext::kError4},
    codeLine<ExitCode::kOutputStageFailed>(),
};

constexpr Refusal<ExitCode> refusal(ExitCode code, std::string_view cause) {
  return refusalIn(kExitCodes, code, cause);
}

// Runs the whole program and returns its code.
ExitCode runCleaner();

}  // namespace qrv
