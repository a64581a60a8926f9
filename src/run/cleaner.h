// One qrvclean run in the current folder: the frame, the census stage and
// the cleaning stage, in that order, stopping at the first failure. Every
// path ends with the prompt and the key wait.
#pragma once

#include "run/messages.h"

namespace qrv {

// The codes of a run, each with its error line: the exit status.
enum class ExitCode : int {
  kSuccess = 0,
  kInputNotLoaded = -1,      // Qrvdata.sds could not be loaded whole
  kCountMismatch = -3,       // the tags found differ from the header's count
  kObjectsUnaccounted = -4,  // objects of no known class
  kOutputStageFailed = -6,   // refused, no memory, or Qrvdata.out not written and checked
};

constexpr const char* errorLine(ExitCode code) {
  switch (code) {
    case ExitCode::kSuccess:
      return "";
    case ExitCode::kInputNotLoaded:
      return cleantext::kError1;
    case ExitCode::kCountMismatch:
      return cleantext::kError3;
    case ExitCode::kObjectsUnaccounted:
      return cleantext::kError4;
    case ExitCode::kOutputStageFailed:
      return cleantext::kError6;
  }
  return "";
}

// Runs the whole program and returns its code.
ExitCode runCleaner();

}  // namespace qrv
