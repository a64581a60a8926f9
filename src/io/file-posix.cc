#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "io/file.h"

namespace qrv {
namespace {

// Linux moves at most this much in one read or write call.
constexpr int64_t kLargestTransfer = int64_t{1} << 30;

int fd(FileHandle file) { return static_cast<int>(file.value); }

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity identityOf(const struct stat& info) {
  return {S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther,
          static_cast<uint64_t>(info.st_dev),
          static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_size),
          nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// Longer than the coarsest file times (FAT's 2 seconds), in nanoseconds.
constexpr int64_t kTimesDoubtful = int64_t{3} * 1000000000;

// The page size, read once as the program starts, before any handler is
// installed: a signal handler may call only what is safe there, and sysconf
// is not.
const uintptr_t kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));

// The input's mapping, the one range the bus-error handler acts on, packed
// so that the handler reads it whole in one load: the number of its first
// page above kPageCountBits bits of its length in pages; 0 while nothing is
// mapped. With the name of interruptions' file, the program's only globals
// that change: a handler can reach nothing else.
constexpr int kPageCountBits = 24;  // 2^31 bytes in pages of 4 KiB or more need 20
std::atomic<uint64_t> mappedRange{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "a handler must read it whole");

// The packed range of n bytes from `begin`, or 0 when it does not fit.
uint64_t packRange(const void* begin, int64_t n) {
  const uint64_t first = reinterpret_cast<uintptr_t>(begin) / kPageSize;
  const uint64_t pages = (static_cast<uint64_t>(n) + kPageSize - 1) / kPageSize;
  if (first >= uint64_t{1} << (64 - kPageCountBits) || pages >= uint64_t{1} << kPageCountBits) {
    return 0;
  }
  return first << kPageCountBits | pages;
}

// A read past the end of the mapped input after another program cut it
// short: the page becomes a page of zeros and the read goes on. Its owner
// learns of the cut from the file's size; ending the process here would cut
// its report short instead. Any other bus error ends the process as it would
// without this handler.
extern "C" void readZerosPastTheCut(int signal, siginfo_t* info, void*) {
  const uint64_t range = mappedRange.load();
  const uintptr_t begin = static_cast<uintptr_t>(range >> kPageCountBits) * kPageSize;
  const uintptr_t length =
      static_cast<uintptr_t>(range & ((uint64_t{1} << kPageCountBits) - 1)) * kPageSize;
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  if (range != 0 && info->si_code == BUS_ADRERR && at >= begin && at - begin < length) {
    void* const page = reinterpret_cast<void*>(at & ~(kPageSize - 1));
    // POSIX does not list mmap as safe in a handler, but on Linux it is the
    // system call alone, with no lock or state of the C library: safe here.
    if (mmap(page, kPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
        MAP_FAILED) {
      return;
    }
  }
  struct sigaction ending {};
  ending.sa_handler = SIG_DFL;
  sigemptyset(&ending.sa_mask);
  sigaction(signal, &ending, nullptr);
  // A fault the kernel raised happens again as the handler returns, now to
  // the default action; one that another program sent is raised again.
  if (info->si_code <= 0) raise(signal);
}

void readZerosPastCutMappings() {
  struct sigaction wanted {};
  wanted.sa_sigaction = readZerosPastTheCut;
  wanted.sa_flags = SA_SIGINFO;
  sigemptyset(&wanted.sa_mask);
  sigaction(SIGBUS, &wanted, nullptr);
}

// True when another program has the open file open for writing, a shared
// writable mapping of it included: a read lease cannot then be had. One
// that opens it for writing while the lease is held breaks it, and waits
// until the lease is given up, which is at once; the notice of the break,
// SIGIO, would end the process, and is ignored meanwhile. Where there are no
// leases (EINVAL) or the user does not own the file (EACCES) it cannot tell:
// false.
bool writerHasItOpen(int file) {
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
  } else {
    writer = errno == EAGAIN;
  }
  sigaction(SIGIO, &before, nullptr);
  return writer;
#else
  (void)file;
  return false;
#endif
}

// The name the interruption handler removes: a signal handler can reach
// nothing but a global.
std::atomic<const char*> fileToRemove{nullptr};

extern "C" void removeNewFileThenEnd(int signal) {
  const char* const name = fileToRemove.load();
  if (name != nullptr) unlink(name);
  struct sigaction ending {};
  ending.sa_handler = SIG_DFL;
  sigaction(signal, &ending, nullptr);
  raise(signal);
}

}  // namespace

bool modifiedLately(const FileIdentity& file) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return file.modified > nanoseconds(now) - kTimesDoubtful;
}

FileIdentity identifyFile(const char* name) {
  struct stat info {};
  // stat, not lstat: a link is judged by what it leads to.
  if (stat(name, &info) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kUnknown};
  }
  return identityOf(info);
}

FileIdentity identifyName(const char* name) {
  struct stat info {};
  if (lstat(name, &info) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kUnknown};
  }
  return identityOf(info);
}

bool isLink(const char* name) {
  struct stat info {};
  return lstat(name, &info) == 0 && S_ISLNK(info.st_mode);
}

FileHandle openForReading(const char* name, FileKind& failure) {
  int opened;
  do {
    // O_NONBLOCK: a pipe or a device opens at once, to be refused by kind.
    opened = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    failure = errno == ENOENT || errno == ENOTDIR ? FileKind::kMissing : FileKind::kUnknown;
  }
  return {opened};
}

FileHandle openForReadingAlone(const char* name, FileKind& failure) {
  const FileHandle file = openForReading(name, failure);
  if (isOpen(file) && writerHasItOpen(fd(file))) {
    closeFile(file);
    failure = FileKind::kInUse;
    return {};
  }
  return file;
}

bool timesShowEveryWrite(FileHandle) { return false; }

FileIdentity describeOpenFile(FileHandle file) {
  struct stat info {};
  if (fstat(fd(file), &info) != 0) return {FileKind::kUnknown};
  return identityOf(info);
}

int64_t readFromFile(FileHandle file, uint8_t* buffer, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t got =
        read(fd(file), buffer + done, static_cast<size_t>(std::min(n - done, kLargestTransfer)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

const uint8_t* mapFile(FileHandle file, int64_t n) {
  if (n <= 0 || n > std::numeric_limits<ptrdiff_t>::max()) return nullptr;
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  // Every page is scanned at once, so all are mapped in one call rather than
  // a fault at a time.
  flags |= MAP_POPULATE;
#endif
  void* const p = mmap(nullptr, static_cast<size_t>(n), PROT_READ, flags, fd(file), 0);
  if (p == MAP_FAILED) return nullptr;
  // The handler covers one range: a second mapping, or one it cannot hold,
  // is not made, and the caller reads the file instead.
  const uint64_t range = packRange(p, n);
  uint64_t none = 0;
  if (range == 0 || !mappedRange.compare_exchange_strong(none, range)) {
    munmap(p, static_cast<size_t>(n));
    return nullptr;
  }
  readZerosPastCutMappings();
  return static_cast<const uint8_t*>(p);
}

void unmapFile(const uint8_t* bytes, int64_t n) {
  uint64_t range = packRange(bytes, n);
  mappedRange.compare_exchange_strong(range, 0);
  munmap(const_cast<uint8_t*>(bytes), static_cast<size_t>(n));
}

bool rewindFile(FileHandle file) { return lseek(fd(file), 0, SEEK_SET) == 0; }

namespace {

// The umask may narrow `permissions`, never widen them.
FileHandle createExclusively(const char* name, int flags, mode_t permissions) {
  int created;
  do {
    created = open(name, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
  } while (created < 0 && errno == EINTR);
  return {created};
}

}  // namespace

FileHandle createNewFile(const char* name) { return createExclusively(name, O_RDWR, 0666); }

FileHandle createOwnerOnlyFile(const char* name) { return createExclusively(name, O_RDWR, 0600); }

bool writeToFile(FileHandle file, const uint8_t* bytes, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t put =
        write(fd(file), bytes + done, static_cast<size_t>(std::min(n - done, kLargestTransfer)));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += put;
  }
  return true;
}

std::string folderOf(const char* name) {
  const std::string path(name);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int64_t freeSpaceInFolderOf(const char* name) {
  struct statvfs folder {};
  if (statvfs(folderOf(name).c_str(), &folder) != 0) return -1;
  const uint64_t unit = folder.f_frsize > 0 ? folder.f_frsize : 1;
  if (folder.f_bavail > static_cast<uint64_t>(INT64_MAX) / unit) return INT64_MAX;
  return static_cast<int64_t>(folder.f_bavail * unit);
}

bool flushToDisk(FileHandle file) { return fsync(fd(file)) == 0; }

bool closeFile(FileHandle file) { return close(fd(file)) == 0; }

FileHandle duplicateHandle(FileHandle file) { return {fcntl(fd(file), F_DUPFD_CLOEXEC, 0)}; }

bool removeName(const char* name) { return unlink(name) == 0 || errno == ENOENT; }

namespace {

// The new name lives in the folder: without a sync a crash could bring the
// old one back. Some file systems cannot sync a folder at all, and the name
// has changed whatever the sync says, so its failure is not the run's.
void syncFolderOf(const char* name) {
  const int folder = open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

#ifndef RENAME_EXCHANGE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
#endif

// renameat2 with its flags: through the C library where it has it (glibc
// 2.28 on), else the system call itself.
int renameWithFlags(const char* from, const char* to, unsigned flags) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
#else
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, flags));
#endif
}

bool sameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file system without renameat2's flag still has hard links: the link
// fails on a name that exists, and the old name then goes.
bool linkThenUnlink(const char* from, const char* to) {
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

// A file system with neither (exFAT through FUSE): an empty file of our
// own, made exclusively, takes the name first, and the rename then replaces
// only it. Should another program have put its own file there in between,
// that file stays and nothing is renamed; a rename that fails removes the
// placeholder.
bool renameOverPlaceholder(const char* from, const char* to) {
  const FileHandle placeholder = createExclusively(to, O_WRONLY, 0600);
  if (!isOpen(placeholder)) return false;
  struct stat ours {};
  struct stat there {};
  bool renamed = false;
  int error = EEXIST;
  if (fstat(fd(placeholder), &ours) == 0 && lstat(to, &there) == 0 && sameNode(ours, there)) {
    renamed = rename(from, to) == 0;
    error = errno;
    if (!renamed && lstat(to, &there) == 0 && sameNode(ours, there)) unlink(to);
  }
  close(fd(placeholder));
  errno = error;
  return renamed;
}

}  // namespace

bool replaceName(const char* from, const char* to) {
  if (rename(from, to) != 0) return false;
  syncFolderOf(to);
  return true;
}

bool giveNewName(const char* from, const char* to) {
  if (renameWithFlags(from, to, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (!linkThenUnlink(from, to)) {
      if (!linkUnsupported(errno) || !renameOverPlaceholder(from, to)) return false;
    }
  }
  syncFolderOf(to);
  return true;
}

bool exchangeNames(const char* a, const char* b) {
  if (renameWithFlags(a, b, RENAME_EXCHANGE) != 0) return false;
  syncFolderOf(b);
  if (folderOf(a) != folderOf(b)) syncFolderOf(a);
  return true;
}

bool exchangeUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

const char kPathSeparator = '/';

bool linkNewName(const char* from, const char* to) {
  if (link(from, to) != 0) return false;
  syncFolderOf(to);
  return true;
}

bool linkUnsupported(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP;
}

bool nameTaken(int error) { return error == EEXIST; }

namespace {

// Whether a file made in `folder` takes a second name; true when no probe
// can be made or the link fails for another reason than links themselves.
// Two names in one folder are on one volume: EXDEV there says nothing of
// links, and cannot tell either.
bool linkWorksIn(const std::string& folder) {
  const std::string probe = folder + "/qrvlinkprobe.tmp";
  const std::string second = folder + "/qrvlinkprobe.link.tmp";
  unlink(second.c_str());
  unlink(probe.c_str());
  const FileHandle made = createExclusively(probe.c_str(), O_WRONLY, 0600);
  if (!isOpen(made)) return true;
  close(fd(made));
  const bool linked = link(probe.c_str(), second.c_str()) == 0;
  const bool refused = !linked && errno != EXDEV && linkUnsupported(errno);
  unlink(second.c_str());
  unlink(probe.c_str());
  return !refused;
}

}  // namespace

bool keepsHardLinks(const char* folder) {
  // The kernel's numbers for the FAT family and for exFAT.
  constexpr unsigned long kFat = 0x4d44;
  constexpr unsigned long kExFat = 0x2011bab0;
  struct statfs system {};
  if (statfs(folder, &system) != 0) return true;
  const auto type = static_cast<unsigned long>(system.f_type);
  if (type == kFat || type == kExFat) return false;
  return linkWorksIn(folder[0] == '\0' ? std::string(".") : std::string(folder));
}

std::string fullFolderPath(const char* name) {
  char* const full = realpath(name, nullptr);
  if (full == nullptr) return {};
  std::string path(full);
  free(full);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return path;
}

std::vector<std::string> namesInFolder(const char* folder, const char* prefix) {
  std::vector<std::string> names;
  DIR* const listing = opendir(folder);
  if (listing == nullptr) return names;
  const size_t n = std::strlen(prefix);
  while (const struct dirent* entry = readdir(listing)) {
    if (std::strncmp(entry->d_name, prefix, n) == 0) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

namespace {

LocalTime localTimeAt(time_t at) {
  struct tm local {};
  if (localtime_r(&at, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace

// time(), not the clock the file times are compared with: the tests fix it.
LocalTime localTimeNow() { return localTimeAt(time(nullptr)); }

LocalTime localTimeOf(int64_t modified) {
  return localTimeAt(static_cast<time_t>(modified / 1000000000));
}

FileAccess accessOf(const char* name) {
  struct stat info {};
  if (stat(name, &info) != 0) return {};
  return {true, (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0, info.st_uid, info.st_gid,
          static_cast<uint32_t>(info.st_mode & 07777)};
}

AccessGiven giveAccess(const char* name, const FileAccess& access) {
  const int file = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return {false, false};
  const AccessGiven given = giveAccessToOpenFile({file}, access);
  close(file);
  return given;
}

AccessGiven giveAccessToOpenFile(FileHandle file, const FileAccess& access) {
  AccessGiven given;
  struct stat info {};
  if (fstat(fd(file), &info) != 0) return {false, false};
  if (info.st_uid != access.owner || info.st_gid != access.group) {
    given.owner = fchown(fd(file), access.owner, access.group) == 0;
  }
  // After the owner: a change of owner may clear the set-id bits.
  given.mode = fchmod(fd(file), static_cast<mode_t>(access.mode)) == 0;
  return given;
}

void ignoreFileSizeLimitSignal() {
#ifdef SIGXFSZ
  signal(SIGXFSZ, SIG_IGN);
#endif
}

int lastFileError() { return errno; }

std::string fileErrorText(int error) { return std::strerror(error); }

bool heldByAnotherProgram(int) { return false; }

bool heldByAnotherProgram(int, const char*) { return false; }

bool diskIsFull(int error) { return error == ENOSPC || error == EDQUOT; }

void removeNewFileOnInterruption(const char* name) {
  if (name != nullptr) fileToRemove.store(name);
  for (const int interruption : kInterruptions) {
    struct sigaction current {};
    sigaction(interruption, nullptr, &current);
    // One that was ignored when the program started stays ignored (nohup).
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction wanted {};
    wanted.sa_handler = name != nullptr ? removeNewFileThenEnd : SIG_DFL;
    sigemptyset(&wanted.sa_mask);
    sigaction(interruption, &wanted, nullptr);
  }
  if (name == nullptr) fileToRemove.store(nullptr);
}

FolderLock lockThisFolder(const char*, FileHandle& held) {
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened or locked (no read permission; ENOLCK,
  // EOPNOTSUPP, EINVAL or EBADF on file systems and network shares without
  // such locks) would stop every run there if it refused: the run goes on
  // as without the lock, guarded as before against all but a second run.
  if (folder < 0) return FolderLock::kNotPossible;
  if (flock(folder, LOCK_EX | LOCK_NB) == 0) {
    held = {folder};
    return FolderLock::kHeld;
  }
  const int error = errno;
  close(folder);
  return error == EWOULDBLOCK ? FolderLock::kTakenByAnother : FolderLock::kNotPossible;
}

}  // namespace qrv
