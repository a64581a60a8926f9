/*
 * Makes files by exclusive open and writes them through raw descriptors, retrying an open or write
 * that a signal interrupts. Bytes accepted by writeToFile may still sit in the kernel's cache
 * until flushToDisk returns.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/new_file.h"
#include "io/platform-posix.h"

namespace qrv {
namespace {

using posix::fd;

// The umask may narrow `permissions`, never widen them.
NewFile createExclusively(const char* name, mode_t permissions) {
  int created;
  do {
    created = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
  } while (created < 0 && errno == EINTR);
  if (created < 0) return {{}, failedAt(FileStep::kCreate, name)};
  return {{created}, {}};
}

}  // namespace

// A umask of 022, for example, leaves 0644.
NewFile createNewFile(const char* name) { return createExclusively(name, 0666); }

NewFile createOwnerOnlyFile(const char* name) { return createExclusively(name, 0600); }

FileResult writeToFile(FileHandle file, const uint8_t* bytes, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t put = write(fd(file), bytes + done,
                              static_cast<size_t>(std::min(n - done, posix::kLargestTransfer)));
    if (put < 0 && errno == EINTR) continue;
    // Zero bytes put ends the loop as a failure, since retrying could spin forever.
    if (put <= 0) return failedAt(FileStep::kWrite);
    // A write may take fewer bytes than asked; the next pass resumes right after them.
    done += put;
  }
  return {};
}

FileResult flushToDisk(FileHandle file) {
  if (fsync(fd(file)) != 0) return failedAt(FileStep::kFlush);
  return {};
}

void ignoreFileSizeLimitSignal() {
#ifdef SIGXFSZ
  signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace qrv
