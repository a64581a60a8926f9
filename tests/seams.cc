// Preloaded into a program by tests: moves the world under a run at a named
// point of it, once, the way another program would, so that what the run
// then says and leaves can be tested deterministically.
//
//   QRV_MOVE_INPUT_AT  "load"  (right after Qrvdata.sds is mapped),
//                      "write" (the new file's first write),
//                      "flush" (the new file's flush, after its last write),
//                      "close" (the new file's close, after its read-back)
//                      "swap-autosave", "swap-database" (just before the
//                      exchange of the autosave's, or the database's, last
//                      step), "swapped-autosave", "swapped-database"
//                      (just after that exchange, so that a save by
//                      "replace" lands on the new file's name),
//                      "checking-autosave", "checking-database" (as the
//                      old file, swapped out by that exchange, is first
//                      opened to be checked under its new name),
//                      "rename-database" (just before a plain
//                      rename of Qrvdata.out, where there is no exchange),
//                      "backup" (just before a hard link to a backup's name)
//   QRV_MOVE_FILE      the file QRV_MOVE_INPUT changes, by default
//                      Qrvdata.sds
//   QRV_MOVE_INPUT     "inplace" (4 bytes 8 from the end rewritten),
//                      "replace" (a changed copy renamed over it),
//                      "cut"     (cut to half its length),
//                      "oldtimes" (as "inplace", then its last access and
//                                 write times put back as they were),
//                      "shared"  (the writer of QRV_SHARED_WRITER is told to
//                                 store through its shared mapping, and
//                                 waited for),
//                      "failstat"/"failfstat" (from then on, a stat of
//                                 Qrvdata.sds by name, or an fstat of it
//                                 open, fails with EIO),
//                      "hold"    (opened to write, and held open),
//                      "link"    (moved to its name with ".moved", and a
//                                 symbolic link to it put under its name),
//                      "busfault" (a bus error outside the input's mapping:
//                                 a read past the end of another file, cut
//                                 short while mapped)
//   QRV_SHARED_WRITER  the path of two FIFOs less their ".go" and ".done":
//                      one byte is written to the first, then one is read
//                      from the second
//   QRV_HOLD_CHANGE_TIME "1": Qrvdata.sds shows its last write time as its
//                      change time, as on a file system that keeps none
//   QRV_NO_LEASE       "1": no lease can be had (EINVAL), as on a file
//                      system without them
//   QRV_FAIL_FOLDER    "open" (opening the folder fails, EMFILE),
//                      "sync" (syncing it fails, EIO)
//   QRV_FAIL_WRITE     "ENOSPC": every write to the new file fails so
//   QRV_FAIL_FLUSH     "EIO": the new file's flush fails so
//   QRV_FREE_SPACE     bytes the folder's file system says it has free
//   QRV_FAIL_CALL      one call of the sealing fails with EIO: "unlink-tmp"
//                      (removing the new file's name), "create" (making it),
//                      "unlink-final" (removing Qrvdata.out), "read" (its
//                      read-back), "corrupt" (its read-back returns a byte
//                      other than written, no error), "close" (its close,
//                      which still closes it), "rename" (its rename, or
//                      renameat2), "rename-out" (Qrvdata.out's rename, or swap, over
//                      Qrvdata.sds), "fstat-out" (looking at Qrvdata.out once
//                      it is open)
//   QRV_NEW_FILE       the end of the new file's name that the calls above
//                      (and QRV_FAIL_WRITE, QRV_FAIL_FLUSH) aim at; by
//                      default "Qrvdata.out.tmp"
//   QRV_FAIL_LINK      every hard link fails with this error: "EXDEV",
//                      "EPERM" (links refused) or "EIO"
//   QRV_FAIL_NOREPLACE "EINVAL": every rename that may not replace
//                      (renameat2 with RENAME_NOREPLACE) fails so, as on a
//                      file system without that flag
//   QRV_FAIL_EXCHANGE  "EINVAL": every swap of two names (renameat2 with
//                      RENAME_EXCHANGE) fails so, as through FUSE
//   QRV_CHANGE_OUTPUT_AT "link": a byte is added to Qrvdata.out just before
//                      the first hard link is made
//   QRV_CLOCK          what time() says, in seconds since 1970
//   QRV_NO_LINKS       "1": every file system says it is FAT, which keeps no
//                      second name for a file (the links themselves still
//                      work: only what the run expects of them changes)
//   QRV_KILL_AT        N: the process kills itself (SIGKILL) just before its
//                      Nth change of a file: a write to a file, a flush, a
//                      link, a rename, a removal or the making of a file
//   QRV_STOP_AT        N: the process stops itself (SIGSTOP) just before its
//                      Nth change of a file, counted as for QRV_KILL_AT, and
//                      makes it once it is continued (SIGCONT)
//   QRV_NO_FLOCK       "1": no folder can be locked (ENOLCK), as on a file
//                      system or share without such locks
//   QRV_SPLIT_READS    N: every read of a regular file returns at most N
//                      bytes, short of its end, as a read cut short by a
//                      signal or by a network file system
//   QRV_TTY_END        "eintr": the first read of a terminal fails with
//                      EINTR, and every later one finds the end of its input
//                      (0), leaving errno as the first left it
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool is(const char* variable, const char* value) {
  const char* set = std::getenv(variable);
  return set != nullptr && std::strcmp(set, value) == 0;
}

std::string pathOf(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool endsWith(const std::string& s, const char* end) {
  const size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

const char* newFileEnd() {
  const char* set = std::getenv("QRV_NEW_FILE");
  return set != nullptr ? set : "Qrvdata.out.tmp";
}

bool isNewFileName(const char* name) { return endsWith(std::string(name), newFileEnd()); }

bool isNewFile(int fd) { return isNewFileName(pathOf(fd).c_str()); }

bool isCount(const char* variable, long count) {
  const char* set = std::getenv(variable);
  return set != nullptr && std::strtol(set, nullptr, 10) == count;
}

// Counts the changes of files; the Nth is never made under QRV_KILL_AT, and
// made only once the process is continued under QRV_STOP_AT.
void changeComing() {
  static long changes = 0;
  ++changes;
  if (isCount("QRV_KILL_AT", changes)) raise(SIGKILL);
  if (isCount("QRV_STOP_AT", changes)) raise(SIGSTOP);
}

bool failsCall(const char* call) {
  if (!is("QRV_FAIL_CALL", call)) return false;
  errno = EIO;
  return true;
}

bool isFolder(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// The file a move changes: Qrvdata.sds, or QRV_MOVE_FILE's.
const char* movedFile() {
  const char* file = std::getenv("QRV_MOVE_FILE");
  return file != nullptr ? file : "Qrvdata.sds";
}

std::vector<char> readInput() {
  std::vector<char> bytes;
  const int fd = open(movedFile(), O_RDONLY);
  if (fd < 0) return bytes;
  struct stat info {};
  fstat(fd, &info);
  bytes.resize(static_cast<size_t>(info.st_size));
  if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    bytes.clear();
  }
  close(fd);
  return bytes;
}

bool isInput(const char* name) {
  return std::strcmp(name, "Qrvdata.sds") == 0 || endsWith(name, "/Qrvdata.sds");
}

bool isInput(int fd) { return endsWith(pathOf(fd), "/Qrvdata.sds"); }

// The name the last exchange gave the old file, where it is checked next.
std::string swappedOut;
bool swappedOutOfAutosave = false;

// Set by "failstat" and "failfstat": the checks that fail from then on.
std::atomic<bool> failStat{false};
std::atomic<bool> failFstat{false};

// Reads past the end of a file of its own, cut short while mapped: a bus
// error at an address outside the input's mapping.
void busFault() {
  const int fd = open("busfault", O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, 4096) != 0) std::abort();
  auto* const p =
      static_cast<volatile const char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  if (p == MAP_FAILED || ftruncate(fd, 0) != 0) std::abort();
  (void)p[0];
}

// Tells the writer waiting on QRV_SHARED_WRITER's FIFOs to store, and waits
// until it has.
void tellSharedWriter() {
  const std::string fifos = std::getenv("QRV_SHARED_WRITER");
  const int go = open((fifos + ".go").c_str(), O_WRONLY);
  if (go < 0 || write(go, "g", 1) != 1) std::abort();
  close(go);
  const int done = open((fifos + ".done").c_str(), O_RDONLY);
  char byte = 0;
  if (done < 0 || read(done, &byte, 1) != 1) std::abort();
  close(done);
}

void moveInput() {
  if (is("QRV_MOVE_INPUT", "shared")) return tellSharedWriter();
  if (is("QRV_MOVE_INPUT", "failstat")) return failStat.store(true);
  if (is("QRV_MOVE_INPUT", "failfstat")) return failFstat.store(true);
  if (is("QRV_MOVE_INPUT", "busfault")) return busFault();
  // Opened to write and kept open to the end, as a server that saves later.
  if (is("QRV_MOVE_INPUT", "hold")) {
    if (open(movedFile(), O_WRONLY) < 0) std::abort();
    return;
  }
  // Moved away, and a symbolic link to it put under its name.
  if (is("QRV_MOVE_INPUT", "link")) {
    static const auto rename = real<int (*)(const char*, const char*)>("rename");
    const std::string name = movedFile();
    const std::string away = name + ".moved";
    const size_t slash = away.rfind('/');
    const std::string target = slash == std::string::npos ? away : away.substr(slash + 1);
    if (rename(name.c_str(), away.c_str()) != 0 || symlink(target.c_str(), name.c_str()) != 0) {
      std::abort();
    }
    return;
  }
  std::vector<char> bytes = readInput();
  if (bytes.size() < 16) return;
  for (size_t i = bytes.size() - 8; i < bytes.size() - 4; ++i) bytes[i] ^= 0x5A;
  if (is("QRV_MOVE_INPUT", "inplace") || is("QRV_MOVE_INPUT", "oldtimes")) {
    struct stat before {};
    if (stat(movedFile(), &before) != 0) std::abort();
    const int fd = open(movedFile(), O_WRONLY);
    if (pwrite(fd, bytes.data() + bytes.size() - 8, 4, static_cast<off_t>(bytes.size() - 8)) != 4) {
      std::abort();
    }
    close(fd);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (is("QRV_MOVE_INPUT", "oldtimes") && utimensat(AT_FDCWD, movedFile(), times, 0) != 0) {
      std::abort();
    }
  } else if (is("QRV_MOVE_INPUT", "replace")) {
    const std::string saving = std::string(movedFile()) + ".saving";
    const int fd = open(saving.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
    rename(saving.c_str(), movedFile());
  } else if (is("QRV_MOVE_INPUT", "cut")) {
    if (truncate(movedFile(), static_cast<off_t>(bytes.size() / 2)) != 0) std::abort();
  }
}

// Once, at the named point.
void moveInputAt(const char* point) {
  static bool moved = false;
  if (moved || !is("QRV_MOVE_INPUT_AT", point)) return;
  moved = true;
  moveInput();
}

}  // namespace

extern "C" {

void* mmap(void* at, size_t n, int protection, int flags, int fd, off_t offset) {
  static const auto next = real<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
  void* const p = next(at, n, protection, flags, fd, offset);
  if (p != MAP_FAILED && fd >= 0 && endsWith(pathOf(fd), "/Qrvdata.sds")) moveInputAt("load");
  return p;
}

ssize_t write(int fd, const void* bytes, size_t n) {
  static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > 2) changeComing();
  if (isNewFile(fd)) {
    moveInputAt("write");
    if (is("QRV_FAIL_WRITE", "ENOSPC")) {
      errno = ENOSPC;
      return -1;
    }
  }
  return next(fd, bytes, n);
}

int fsync(int fd) {
  static const auto next = real<int (*)(int)>("fsync");
  changeComing();
  if (isFolder(fd) && is("QRV_FAIL_FOLDER", "sync")) {
    errno = EIO;
    return -1;
  }
  if (isNewFile(fd)) {
    moveInputAt("flush");
    if (is("QRV_FAIL_FLUSH", "EIO")) {
      errno = EIO;
      return -1;
    }
  }
  return next(fd);
}

int statfs(const char* path, struct statfs* info) {
  static const auto next = real<int (*)(const char*, struct statfs*)>("statfs");
  const int result = next(path, info);
  if (result == 0 && is("QRV_NO_LINKS", "1")) info->f_type = 0x4d44;
  return result;
}

int statvfs(const char* path, struct statvfs* info) {
  static const auto next = real<int (*)(const char*, struct statvfs*)>("statvfs");
  const int result = next(path, info);
  const char* free = std::getenv("QRV_FREE_SPACE");
  if (result == 0 && free != nullptr) {
    info->f_frsize = 1;
    info->f_bavail = std::strtoull(free, nullptr, 10);
  }
  return result;
}

int close(int fd) {
  static const auto next = real<int (*)(int)>("close");
  if (!isNewFile(fd)) return next(fd);
  moveInputAt("close");
  const int closed = next(fd);
  return failsCall("close") ? -1 : closed;
}

ssize_t read(int fd, void* into, size_t n) {
  static const auto next = real<ssize_t (*)(int, void*, size_t)>("read");
  if (is("QRV_TTY_END", "eintr") && isatty(fd)) {
    static std::atomic<bool> interrupted{false};
    if (interrupted.exchange(true)) return 0;
    errno = EINTR;
    return -1;
  }
  if (const char* split = std::getenv("QRV_SPLIT_READS"); split != nullptr) {
    struct stat info {};
    const auto most = static_cast<size_t>(std::strtol(split, nullptr, 10));
    if (most > 0 && n > most && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) n = most;
  }
  if (isNewFile(fd) && failsCall("read")) return -1;
  const ssize_t got = next(fd, into, n);
  if (got > 0 && isNewFile(fd) && is("QRV_FAIL_CALL", "corrupt")) static_cast<char*>(into)[0] ^= 1;
  return got;
}

int unlink(const char* name) {
  static const auto next = real<int (*)(const char*)>("unlink");
  changeComing();
  const std::string path(name);
  if (isNewFileName(name) && failsCall("unlink-tmp")) return -1;
  if (endsWith(path, "Qrvdata.out") && failsCall("unlink-final")) return -1;
  return next(name);
}

int rename(const char* from, const char* to) {
  static const auto next = real<int (*)(const char*, const char*)>("rename");
  changeComing();
  if (isNewFileName(from) && failsCall("rename")) return -1;
  if (endsWith(std::string(from), "Qrvdata.out") && failsCall("rename-out")) return -1;
  if (endsWith(std::string(from), "Qrvdata.out")) moveInputAt("rename-database");
  return next(from, to);
}

// What stat and fstat show of Qrvdata.sds under QRV_HOLD_CHANGE_TIME.
int holdChangeTime(int result, struct stat* info) {
  if (result == 0 && is("QRV_HOLD_CHANGE_TIME", "1")) info->st_ctim = info->st_mtim;
  return result;
}

int stat(const char* name, struct stat* info) {
  static const auto next = real<int (*)(const char*, struct stat*)>("stat");
  if (!isInput(name)) return next(name, info);
  if (failStat) {
    errno = EIO;
    return -1;
  }
  return holdChangeTime(next(name, info), info);
}

int fstat(int fd, struct stat* info) {
  static const auto next = real<int (*)(int, struct stat*)>("fstat");
  if (endsWith(pathOf(fd), "/Qrvdata.out") && failsCall("fstat-out")) return -1;
  if (!isInput(fd)) return next(fd, info);
  if (failFstat) {
    errno = EIO;
    return -1;
  }
  return holdChangeTime(next(fd, info), info);
}

int fcntl(int fd, int command, ...) {
  static const auto next = real<int (*)(int, int, ...)>("fcntl");
  va_list rest;
  va_start(rest, command);
  const long argument = va_arg(rest, long);
  va_end(rest);
  if (command == F_SETLEASE && is("QRV_NO_LEASE", "1")) {
    errno = EINVAL;
    return -1;
  }
  return next(fd, command, argument);
}

int flock(int fd, int operation) {
  static const auto next = real<int (*)(int, int)>("flock");
  if (is("QRV_NO_FLOCK", "1")) {
    errno = ENOLCK;
    return -1;
  }
  return next(fd, operation);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  changeComing();
  // A flag the file system lacks is refused before anything else is tried.
  if (((flags & RENAME_NOREPLACE) != 0 && is("QRV_FAIL_NOREPLACE", "EINVAL")) ||
      ((flags & RENAME_EXCHANGE) != 0 && is("QRV_FAIL_EXCHANGE", "EINVAL"))) {
    errno = EINVAL;
    return -1;
  }
  if (isNewFileName(from) && failsCall("rename")) return -1;
  if (endsWith(std::string(from), "Qrvdata.out") && failsCall("rename-out")) return -1;
  const bool autosave = endsWith(std::string(to), "Auto Save/Qrvdata.sds");
  if ((flags & RENAME_EXCHANGE) != 0) moveInputAt(autosave ? "swap-autosave" : "swap-database");
  const int result = next(fromFolder, from, toFolder, to, flags);
  if (result == 0 && (flags & RENAME_EXCHANGE) != 0) {
    swappedOut = from;
    swappedOutOfAutosave = autosave;
    moveInputAt(autosave ? "swapped-autosave" : "swapped-database");
  }
  return result;
}

}  // extern "C"

namespace {

// What link and linkat do before the link itself; false with errno set when
// QRV_FAIL_LINK fails it.
bool linkComing(const char* to) {
  changeComing();
  static bool outputChanged = false;
  if (!outputChanged && is("QRV_CHANGE_OUTPUT_AT", "link")) {
    outputChanged = true;
    const int fd = open("Qrvdata.out", O_WRONLY | O_APPEND);
    if (fd < 0 || write(fd, "x", 1) != 1) std::abort();
    close(fd);
  }
  if (endsWith(std::string(to), ".bak")) moveInputAt("backup");
  const char* error = std::getenv("QRV_FAIL_LINK");
  if (error != nullptr) {
    errno = std::strcmp(error, "EXDEV") == 0   ? EXDEV
            : std::strcmp(error, "EPERM") == 0 ? EPERM
                                               : EIO;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int link(const char* from, const char* to) {
  static const auto next = real<int (*)(const char*, const char*)>("link");
  if (!linkComing(to)) return -1;
  return next(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (!linkComing(to)) return -1;
  return next(fromFolder, from, toFolder, to, flags);
}

time_t time(time_t* at) {
  static const auto next = real<time_t (*)(time_t*)>("time");
  const char* fixed = std::getenv("QRV_CLOCK");
  if (fixed == nullptr) return next(at);
  const auto now = static_cast<time_t>(std::strtoll(fixed, nullptr, 10));
  if (at != nullptr) *at = now;
  return now;
}

int open(const char* name, int flags, ...) {
  static const auto next = real<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list rest;
    va_start(rest, flags);
    mode = static_cast<mode_t>(va_arg(rest, int));
    va_end(rest);
  }
  if ((flags & O_DIRECTORY) != 0 && is("QRV_FAIL_FOLDER", "open")) {
    errno = EMFILE;
    return -1;
  }
  if ((flags & O_CREAT) != 0) changeComing();
  if ((flags & O_EXCL) != 0 && isNewFileName(name) && failsCall("create")) return -1;
  if (!swappedOut.empty() && swappedOut == name) {
    moveInputAt(swappedOutOfAutosave ? "checking-autosave" : "checking-database");
  }
  return next(name, flags, mode);
}

}  // extern "C"
