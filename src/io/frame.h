// What every run of either program does around its own work: its banner
// first, then its work, then the prompt and the key wait, so that the last
// output of every run is the prompt. A failure writes its cause and then the
// error line of its code, and nothing else.
#pragma once

#include <initializer_list>
#include <string_view>

#include "io/console.h"
#include "io/wait_for_key.h"

namespace qrv {

// The end of every run: no line end, the key is read right after it.
inline constexpr char kPressAnyKey[] = "\nPress any key to exit...";

// Writes `cause` (filled with `values`) and the error line of `code`, which
// each program's table of codes gives through errorLine(code), and returns
// the code.
template <typename Code>
Code fail(Code code, std::string_view cause, std::initializer_list<MessageValue> values = {}) {
  say(cause, values);
  say(errorLine(code));
  return code;
}

// Runs a whole program: the banner, `work`, the prompt, the key wait.
// Returns the code of `work`, the exit status.
template <typename Work>
auto runFrame(std::string_view banner, Work&& work) {
  say(banner);
  const auto code = work();
  say(kPressAnyKey);
  waitForKey();
  return code;
}

}  // namespace qrv
