// What io's POSIX files share, and nothing outside io includes.
#pragma once

#include <cerrno>
#include <cstdint>

#include "io/file_handle.h"

namespace qrv::posix {

// Linux moves at most this much in one read or write call.
inline constexpr int64_t kLargestTransfer = int64_t{1} << 30;

inline int fd(FileHandle file) { return static_cast<int>(file.value); }

}  // namespace qrv::posix

namespace qrv {

// The failure of `step` on `name` that the system has just reported (errno),
// made right where the call failed.
inline FileResult failedAt(FileStep step, const char* name = "") { return {step, name, errno}; }

}  // namespace qrv
