#include <windows.h>

#include "io/wait_for_key.h"

namespace qrv {
namespace {

// Pressed alone, these yield neither a character nor a key code of their own.
bool isModifierOnly(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void waitForKey() {
  // The console itself, not standard input, which may be redirected.
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return;
  DWORD saved = 0;
  if (!GetConsoleMode(in, &saved)) {
    CloseHandle(in);
    return;
  }
  // Ctrl+C is read as a key instead of ending the process mid-wait, which
  // would lose the run's exit code.
  SetConsoleCtrlHandler(nullptr, TRUE);
  SetConsoleMode(in, saved & ~(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) break;
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    // One event carries a whole special key (no second code to consume);
    // releases and modifiers alone do not count.
    if (key.bKeyDown && !isModifierOnly(key.wVirtualKeyCode)) break;
  }
  SetConsoleMode(in, saved);
  SetConsoleCtrlHandler(nullptr, FALSE);
  CloseHandle(in);
}

}  // namespace qrv
