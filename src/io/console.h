// Writing the run's messages (messages.h) to standard output. Each message
// is flushed, so an operator sees it before the next step runs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace qrv {

// 64 bits: a disk's free bytes, and a run's needs, pass 2 GiB.
using MessageValue = std::pair<std::string_view, int64_t>;

// A name in a text and the words that stand there, such as a file's path.
using MessageName = std::pair<std::string_view, std::string_view>;

// Writes `text` with every "{name}" replaced by its value in plain decimal,
// or by the words of a name in `names`, as they are.
void say(std::string_view text, std::initializer_list<MessageValue> values = {},
         std::initializer_list<MessageName> names = {});

// Writes `text` as it is, braces and all: for words the program did not
// write itself, such as the system's reason for a failure.
void sayVerbatim(std::string_view text);

// Writes `before`, then `name` (a path the program did not write, as it
// is), then `after`.
void sayWithName(std::string_view before, std::string_view name, std::string_view after);

}  // namespace qrv
