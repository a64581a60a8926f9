/*
 * Builds a FileIdentity from stat data, whether the file is reached by name with links followed,
 * by name as itself, or by descriptor. All three ways fill it through identityOf, so their results
 * can be compared field by field.
 */
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "io/file_identity.h"
#include "io/platform-posix.h"

namespace qrv {
namespace {

// 1 s and 5 ns give 1000000005; the cast comes first so that the product is computed in 64 bits.
int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity identityOf(const struct stat& info) {
  // The values are positional and must keep the order of FileIdentity's fields. A link seen
  // through lstat is not S_ISREG, so it becomes kOther.
  return {S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther,
          static_cast<uint64_t>(info.st_dev),
          static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_size),
          nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}

// Reads errno, so it must run straight after the failed call, before anything else can set it.
FileIdentity lookFailed() {
  // ENOTDIR counts as missing too: nothing can exist under "a/b" when "a" is a regular file.
  const bool missing = errno == ENOENT || errno == ENOTDIR;
  return {.kind = missing ? FileKind::kMissing : FileKind::kUnknown, .error = missing ? 0 : errno};
}

// Longer than the coarsest file times (FAT's 2 seconds), in nanoseconds.
constexpr int64_t kTimesDoubtful = int64_t{3} * 1000000000;

}  // namespace

bool modifiedLately(const FileIdentity& file) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // With the clock at 10 s the bound is 7 s: a file written at 8 s is late, one at exactly 7 s is
  // not.
  return file.modified > nanoseconds(now) - kTimesDoubtful;
}

FileIdentity identifyFile(const char* name) {
  struct stat info {};
  // stat, not lstat: a link is judged by what it leads to.
  if (stat(name, &info) != 0) return lookFailed();
  return identityOf(info);
}

FileIdentity identifyName(const char* name) {
  struct stat info {};
  if (lstat(name, &info) != 0) return lookFailed();
  return identityOf(info);
}

bool isLink(const char* name) {
  struct stat info {};
  return lstat(name, &info) == 0 && S_ISLNK(info.st_mode);
}

FileIdentity describeOpenFile(FileHandle file) {
  struct stat info {};
  if (fstat(posix::fd(file), &info) != 0) return {.kind = FileKind::kUnknown, .error = errno};
  return identityOf(info);
}

bool timesShowEveryWrite(FileHandle) { return false; }

}  // namespace qrv
