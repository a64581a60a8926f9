// An open file's bytes as the system's own copy, mapped for reading only.
// A mapped file that another program cuts short reads as zeros past its new
// end instead of ending the process (POSIX: a handler of the bus error for
// the one mapped range), so its owner checks the size on the open file
// (describeOpenFile) before it trusts what it read. One implementation per
// platform: mapping-posix.cc and mapping-win32.cc (which maps nothing).
#pragma once

#include <cstdint>

#include "io/file_handle.h"

namespace qrv {

// The first n bytes of an open regular file, mapped for reading only. Null
// when it cannot be mapped, or is not on this platform; the caller then
// reads the file. One file is mapped at a time: null while another is.
// REQUIRES: n > 0.
const uint8_t* mapFile(FileHandle file, int64_t n);

// Ends a mapping made by mapFile.
void unmapFile(const uint8_t* bytes, int64_t n);

}  // namespace qrv
