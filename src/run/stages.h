// One cleaning run: the frame, the census stage and the cleaning stage, in
// that order, stopping at the first failure. Every path ends with the prompt
// and the key wait; the returned code becomes the exit status.
#pragma once

namespace qrv {

enum ExitCode : int {
  kSuccess = 0,
  kInputNotLoaded = -1,
  kCountMismatch = -3,
  kObjectsUnaccounted = -4,
  kOutputNotReadBack = -6,
};

// Runs the whole program in the current directory and returns its code.
ExitCode runCleaner();

}  // namespace qrv
