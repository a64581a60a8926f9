#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/platform-posix.h"
#include "io/reading.h"

namespace qrv {
namespace {

using posix::fd;

// Whether another program has the open file open for writing, a shared
// writable mapping of it included: a read lease cannot then be had. One
// that opens it for writing while the lease is held breaks it, and waits
// until the lease is given up, which is at once; the notice of the break,
// SIGIO, would end the process, and is ignored meanwhile. Where there are no
// leases (EINVAL) or the user does not own the file (EACCES) it cannot tell,
// and says so. Nothing better can tell then: another user's /proc/PID/fd
// and fdinfo are closed to this one, and a writer takes no lock of its own
// that F_OFD_GETLK could see.
bool writerHasItOpen(int file, WriterCheck& check) {
  check = WriterCheck::kMade;
#ifdef F_SETLEASE
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  sigaction(SIGIO, &ignore, &before);
  bool writer = false;
  if (fcntl(file, F_SETLEASE, F_RDLCK) == 0) {
    // A lease being broken already has its end as its type.
    writer = fcntl(file, F_GETLEASE) != F_RDLCK;
    fcntl(file, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    writer = true;
  } else {
    check = errno == EACCES || errno == EPERM ? WriterCheck::kNotOwner : WriterCheck::kNoLeases;
  }
  sigaction(SIGIO, &before, nullptr);
  return writer;
#else
  (void)file;
  check = WriterCheck::kNoLeases;
  return false;
#endif
}

}  // namespace

FileHandle openForReading(const char* name, OpenFailure& failure) {
  int opened;
  do {
    // O_NONBLOCK: a pipe or a device opens at once, to be refused by kind.
    opened = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    failure = {.kind = missing ? FileKind::kMissing : FileKind::kUnknown, .error = errno};
  }
  return {opened};
}

FileHandle openForReadingAlone(const char* name, OpenFailure& failure, WriterCheck* check) {
  const FileHandle file = openForReading(name, failure);
  WriterCheck made = WriterCheck::kMade;
  const bool writer = isOpen(file) && writerHasItOpen(fd(file), made);
  if (check != nullptr) *check = made;
  if (writer) {
    closeFile(file);
    failure = {.kind = FileKind::kInUse};
    return {};
  }
  return file;
}

FileRead readFromFile(FileHandle file, uint8_t* buffer, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd(file), buffer + done,
                             static_cast<size_t>(std::min(n - done, posix::kLargestTransfer)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return {.got = done, .failed = true, .error = errno};
    if (got == 0) break;
    done += got;
  }
  return {.got = done};
}

FileResult rewindFile(FileHandle file) {
  if (lseek(fd(file), 0, SEEK_SET) != 0) return failedAt(FileStep::kRewind);
  return {};
}

}  // namespace qrv
