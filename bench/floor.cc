// The floor of the benchmark: only what any program of this design must do.
// Maps Qrvdata.sds whole, read-only, as the clean does; writes it to
// Qrvdata.out a window at a time, flushes that to the disk (fsync) as the
// clean does, and reads it back through one reused window, comparing it with
// the input. The window is the clean's own.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/sealed_file.h"

int main() {
  const int in = open("Qrvdata.sds", O_RDONLY);
  struct stat info {};
  if (in < 0 || fstat(in, &info) != 0 || info.st_size <= 0) return 1;
  const auto length = static_cast<size_t>(info.st_size);
  const void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
  if (mapped == MAP_FAILED) return 1;
  const auto* input = static_cast<const char*>(mapped);

  constexpr auto kWindow = static_cast<size_t>(qrv::kReadBackWindowLength);
  std::unique_ptr<char[]> window(new char[kWindow]);
  const int out = open("Qrvdata.out", O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  for (size_t done = 0; done < length;) {
    const size_t n = std::min(kWindow, length - done);
    std::memcpy(window.get(), input + done, n);
    if (write(out, window.get(), n) != static_cast<ssize_t>(n)) return 1;
    done += n;
  }
  if (fsync(out) != 0 || lseek(out, 0, SEEK_SET) != 0) return 1;
  for (size_t done = 0; done < length; done += kWindow) {
    const size_t n = std::min(kWindow, length - done);
    if (read(out, window.get(), n) != static_cast<ssize_t>(n) ||
        std::memcmp(window.get(), input + done, n) != 0) {
      return 1;
    }
  }
  return close(out) == 0 ? 0 : 1;
}
