/*
 * Fills a message's named places in a string first, then writes it whole; sayVerbatim skips the
 * filling.
 */
#include "io/console.h"

#include <iostream>
#include <string>

namespace qrv {

void say(std::string_view text, std::initializer_list<MessageValue> values,
         std::initializer_list<MessageName> names) {
  std::string filled;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('{', at);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open);
    // Without a closing brace the rest, any open brace included, is copied unchanged after the
    // loop.
    if (close == std::string_view::npos) break;
    filled.append(text, at, open - at);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    // A name in neither list leaves nothing in its place.
    for (const MessageValue& value : values) {
      if (value.first == name) filled += std::to_string(value.second);
    }
    for (const MessageName& words : names) {
      if (words.first == name) filled += words.second;
    }
    // The scan goes on in `text`, so braces inside an inserted value are not expanded.
    at = close + 1;
  }
  filled.append(text, at);
  std::cout << filled << std::flush;
}

void sayVerbatim(std::string_view text) { std::cout << text << std::flush; }

void sayWithName(std::string_view before, std::string_view name, std::string_view after) {
  say(before);
  sayVerbatim(name);
  say(after);
}

}  // namespace qrv
