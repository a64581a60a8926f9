#include <sys/stat.h>

#include <cerrno>

#include "run/file_identity.h"

namespace qrv {

FileIdentity identifyFile(const char* name) {
  struct stat info {};
  // stat, not lstat: a link is judged by what it leads to.
  if (stat(name, &info) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kUnknown};
  }
  return {S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther,
          static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace qrv
