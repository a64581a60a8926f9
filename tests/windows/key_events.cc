// The Windows key wait against console input events that no terminal can
// send: modifiers pressed alone, key releases, focus events. Each case puts
// its events and then one more key press into the console's input, runs
// waitForKey, and checks that exactly that last press is left unread.
// Prints a line per case; exits 0 when all pass.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "io/wait_for_key.h"

namespace {

INPUT_RECORD key(WORD virtualKey, wchar_t character, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

INPUT_RECORD focus() {
  INPUT_RECORD record{};
  record.EventType = FOCUS_EVENT;
  record.Event.FocusEvent.bSetFocus = TRUE;
  return record;
}

}  // namespace

int main() {
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    std::printf("\nFAIL no console input\n");
    return 1;
  }
  const INPUT_RECORD left = key('Y', L'y', true);
  const struct {
    const char* name;
    std::vector<INPUT_RECORD> events;
  } kCases[] = {
      {"a letter ends it", {key('X', L'x', true)}},
      {"a cursor key ends it in one event", {key(VK_UP, 0, true)}},
      {"modifiers alone, releases and focus do not end it",
       {key(VK_SHIFT, 0, true), key(VK_SHIFT, 0, false), key(VK_CONTROL, 0, true),
        key(VK_MENU, 0, true), key(VK_CAPITAL, 0, true), key('Q', L'q', false), focus(),
        key('X', L'x', true)}},
      {"a function key ends it", {key(VK_F1, 0, true)}},
  };
  int failed = 0;
  for (const auto& c : kCases) {
    FlushConsoleInputBuffer(in);
    std::vector<INPUT_RECORD> events = c.events;
    events.push_back(left);
    DWORD written = 0;
    WriteConsoleInputW(in, events.data(), static_cast<DWORD>(events.size()), &written);
    qrv::waitForKey();
    DWORD remaining = 0;
    GetNumberOfConsoleInputEvents(in, &remaining);
    INPUT_RECORD next{};
    DWORD peeked = 0;
    PeekConsoleInputW(in, &next, 1, &peeked);
    const bool ok = written == events.size() && remaining == 1 && peeked == 1 &&
                    next.EventType == KEY_EVENT &&
                    next.Event.KeyEvent.wVirtualKeyCode == left.Event.KeyEvent.wVirtualKeyCode;
    std::printf("\n%s %s (events left: %lu)\n", ok ? "ok  " : "FAIL", c.name,
                static_cast<unsigned long>(remaining));
    if (!ok) ++failed;
  }
  FlushConsoleInputBuffer(in);
  CloseHandle(in);
  return failed == 0 ? 0 : 1;
}
