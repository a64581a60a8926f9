// What an interruption of the run leaves: nothing of a new file the run was
// writing. One implementation per platform: interruption-posix.cc and
// interruption-win32.cc.
#pragma once

namespace qrv {

// From a call with a name on, until one with null: an interruption (Ctrl+C,
// a hang-up or a termination request on POSIX; Ctrl+C, Ctrl+Break, closing
// the console window, logoff or shutdown on Windows) first removes the file
// `name`, then ends the process as it would have. `name` must stay valid
// until the call with null; the handler can reach nothing else.
void removeNewFileOnInterruption(const char* name);

}  // namespace qrv
