// One qrvsetcount run in the current folder: looks at "Qrvdata.out", loads
// it, counts its objects as the cleaner does and, when the header says
// otherwise, writes the count into the header in place. "Qrvdata.sds" is
// never opened for writing, and "Qrvdata.out" is refused when it is that
// file under another name. Every path ends with the prompt and the key wait.
#pragma once

namespace qrv {

enum class SetCountCode : int {
  kDone = 0,         // the header holds the count: written, or already right
  kCannotLoad = -1,  // missing, no regular file, unreadable, 2 GiB or more, no memory
  kNoHeader = -2,    // shorter than the 8-byte header
  kIsTheInput = -5,  // the same file as "Qrvdata.sds"
  kNotWritten = -6,  // opening, writing or reading back failed
};

// Runs the whole program and returns its code, the exit status.
SetCountCode runCountSetter();

}  // namespace qrv
