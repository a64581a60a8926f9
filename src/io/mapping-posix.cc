#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <limits>

#include "io/mapping.h"
#include "io/platform-posix.h"

namespace qrv {
namespace {

// The page size, read once as the program starts, before any handler is
// installed: a signal handler may call only what is safe there, and sysconf
// is not.
const uintptr_t kPageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));

// The input's mapping, the one range the bus-error handler acts on, packed
// so that the handler reads it whole in one load: the number of its first
// page above kPageCountBits bits of its length in pages; 0 while nothing is
// mapped. With the name of interruption-posix.cc's file, the program's only
// globals that change: a handler can reach nothing else.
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

}  // namespace

const uint8_t* mapFile(FileHandle file, int64_t n) {
  if (n <= 0 || n > std::numeric_limits<ptrdiff_t>::max()) return nullptr;
  int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
  // Every page is scanned at once, so all are mapped in one call rather than
  // a fault at a time.
  flags |= MAP_POPULATE;
#endif
  void* const p = mmap(nullptr, static_cast<size_t>(n), PROT_READ, flags, posix::fd(file), 0);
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

}  // namespace qrv
