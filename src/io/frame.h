// What every run of every program does around its own work: its banner
// first, then its work, then the prompt and the key wait, so that the last
// output of every run is the prompt. A failure writes its cause and then the
// error line of its code, taken from the program's array of codes that it
// hands over, and nothing else: nothing here names a program.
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

// "Fatal:  Error (-N) encountered. Shutting down.\n" for a failure code -N,
// made from its number, so that no program types it.
struct ErrorLineText {
  char text[56] = {};
};

constexpr ErrorLineText makeErrorLine(int code) {
  ErrorLineText line;
  int at = 0;
  const auto put = [&](const char* piece) {
    while (*piece != '\0') line.text[at++] = *piece++;
  };
  put("Fatal:  Error (-");
  char digits[12] = {};
  int n = 0;
  for (int rest = code < 0 ? -code : code; rest > 0 || n == 0; rest /= 10) {
    digits[n++] = static_cast<char>('0' + rest % 10);
  }
  while (n > 0) line.text[at++] = digits[--n];
  put(") encountered. Shutting down.\n");
  return line;
}

template <auto Code>
inline constexpr ErrorLineText kErrorLineOf = makeErrorLine(static_cast<int>(Code));

// A failure code with the error line made from its number.
template <auto Code>
constexpr CodeLine<decltype(Code)> codeLine() {
  return {Code, kErrorLineOf<Code>.text};
}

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

// A refusal of `code`, with its error line from the program's array of
// codes. A program names its own form, refusal(code, cause), on top.
template <typename Code, size_t N>
constexpr Refusal<Code> refusalIn(const CodeLine<Code> (&codes)[N], Code code,
                                  std::string_view cause) {
  return {code, cause, lineOf(codes, code)};
}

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
