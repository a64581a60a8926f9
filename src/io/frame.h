// What every run of every program does around its own work: its banner
// first, then its work, then the prompt and the key wait, so that the last
// output of every run is the prompt. A failure writes its cause and then the
// error line of its code, which the program hands over with it, and nothing
// else.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "io/console.h"
#include "io/wait_for_key.h"

namespace qrv {

// The end of every run: no line end, the key is read right after it.
inline constexpr char kPressAnyKey[] = "\nPress any key to exit...";

// One of a program's codes and its error line.
template <typename Code>
struct CodeLine {
  Code code;
  const char* line;
};

// The error line of `code` in a program's array of codes; empty for one
// that is not there (success).
template <typename Code, size_t N>
constexpr const char* lineOf(const CodeLine<Code> (&codes)[N], Code code) {
  for (const CodeLine<Code>& c : codes) {
    if (c.code == code) return c.line;
  }
  return "";
}

// A failure: its code, the cause written before its error line, and that
// line.
template <typename Code>
struct Refusal {
  Code code;
  std::string_view cause;
  std::string_view codeLine;  // the error line of the code
};

// Writes the refusal's cause (filled with `values`) and its error line, and
// returns its code.
template <typename Code>
Code fail(const Refusal<Code>& refusal, std::initializer_list<MessageValue> values = {}) {
  say(refusal.cause, values);
  say(refusal.codeLine);
  return refusal.code;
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
