// Writing the run's messages (messages.h) to standard output. Each message
// is flushed, so an operator sees it before the next step runs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace qrv {

using MessageValue = std::pair<std::string_view, int32_t>;

// Writes `text` with every "{name}" replaced by its value in plain decimal.
void say(std::string_view text, std::initializer_list<MessageValue> values = {});

// Writes `text` as it is, braces and all: for words the program did not
// write itself, such as the system's reason for a failure.
void sayAsIs(std::string_view text);

}  // namespace qrv
