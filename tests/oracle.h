// A plain reference for what a clean must produce, written without the
// program's byte texts, tables or passes: byte comparisons over the whole
// image and a removal mask. Used by the end-to-end tests and the fuzzer.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qrv::oracle {

// Occurrences of `tag` at every start position.
int32_t plainCount(const uint8_t* bytes, size_t n, std::string_view tag);

// The image with the byte ranges of every removed record taken out. A
// record (length field + 8 bytes from 13 before its tag) is whole when it
// starts past the 8-byte header, it and its key lie inside the image, and it
// reaches past the end of its tag. A whole character shorter than 219 bytes
// goes; a whole ship goes when no kept character's six key bytes, inside the
// image, equal its own.
std::vector<uint8_t> filtered(const uint8_t* bytes, size_t n);

}  // namespace qrv::oracle
