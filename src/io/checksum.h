// A checksum of a run of bytes, to tell whether they are still what they
// were: two sums over 64-bit words, the second weighing each word by its
// place, so that a changed, moved or swapped stretch changes it. Not proof
// against anyone choosing bytes to defeat it; a file rewritten by another
// program is not that.
#pragma once

#include <cstdint>

namespace qrv {

uint64_t checksumBytes(const uint8_t* bytes, int64_t n);

}  // namespace qrv
