/*
 * Sorts errno values into classes by comparing them with fixed codes, never looking at a file, so
 * each answer depends on the number alone.
 */
#include <cerrno>
#include <cstring>

#include "io/file_error.h"

namespace qrv {

std::string fileErrorText(int error) { return std::strerror(error); }

bool diskIsFull(int error) { return error == ENOSPC || error == EDQUOT; }

bool heldByAnotherProgram(int) { return false; }

bool heldByAnotherProgram(int, const char*) { return false; }

bool nameTaken(int error) { return error == EEXIST; }

bool exchangeUnsupported(int error) {
  // POSIX lets EOPNOTSUPP and ENOTSUP differ, though Linux gives them one value, so both are
  // named.
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

bool linkUnsupported(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP;
}

}  // namespace qrv
