// The header of a database file on disk, changed in place: the file is
// opened for update (never created, emptied or re-created), the four count
// bytes are written at offset 4, and the header is read back, so no other
// byte of it moves or changes. Binary mode, so every byte passes unchanged.
#pragma once

#include <cstdint>

namespace qrv {

enum class HeaderWrite {
  kWritten,      // read back and equal to what was meant
  kCannotOpen,   // not opened for update: the file is unchanged
  kCannotWrite,  // a write, the seek or the close failed
  kNotReadBack,  // cannot be read back, or holds other header bytes
};

// Writes bytes 4 to 7 of `header` into the file `name` at offset 4, then
// reads its first 8 bytes back and compares them with `header`.
// REQUIRES: `header` holds 8 bytes; the caller has checked that `name` is a
// regular file that may change.
HeaderWrite writeHeaderCountInPlace(const char* name, const uint8_t* header);

}  // namespace qrv
