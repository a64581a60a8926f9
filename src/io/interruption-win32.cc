#include <windows.h>

#include <atomic>

#include "io/interruption.h"
#include "io/platform-win32.h"

namespace qrv {
namespace {

// The name the interruption handler removes: the handler can reach nothing
// but a global, and this is the program's only one that changes.
std::atomic<const char*> fileToRemove{nullptr};

BOOL WINAPI removeNewFileThenEnd(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The file is open with delete sharing: it goes when the process ends.
      if (const char* const name = fileToRemove.load(); name != nullptr)
        DeleteFileW(win32::pathOf(name).c_str());
      break;
    default:
      break;
  }
  return FALSE;  // the default handling then ends the process
}

}  // namespace

void removeNewFileOnInterruption(const char* name) {
  if (name != nullptr) fileToRemove.store(name);
  SetConsoleCtrlHandler(removeNewFileThenEnd, name != nullptr);
  if (name == nullptr) fileToRemove.store(nullptr);
}

}  // namespace qrv
