// The floor of the benchmark: only what any program of this design must do.
// Loads Qrvdata.sds whole as the clean does on the platform (on Linux mapped
// read-only, on Windows read into one buffer); writes it to Qrvdata.out a
// window at a time, flushes that to the disk as the clean does, and reads it
// back through one reused window, comparing it with the input. The window is
// the clean's own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "io/sealed_file.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

namespace {

// ReadFile and WriteFile move at most a DWORD's worth; the clean reads in
// pieces of this size too.
constexpr size_t kLargestRead = size_t{1} << 26;

bool readAll(HANDLE file, char* buffer, size_t n) {
  for (size_t done = 0; done < n;) {
    DWORD got = 0;
    const auto piece = static_cast<DWORD>(std::min(n - done, kLargestRead));
    if (!ReadFile(file, buffer + done, piece, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace

int main() {
  HANDLE in = CreateFileA("Qrvdata.sds", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  if (in == INVALID_HANDLE_VALUE || !GetFileSizeEx(in, &size) || size.QuadPart <= 0) return 1;
  const auto length = static_cast<size_t>(size.QuadPart);
  auto* input = static_cast<char*>(std::malloc(length));
  if (input == nullptr || !readAll(in, input, length)) return 1;
  CloseHandle(in);

  constexpr auto kWindow = static_cast<size_t>(qrv::kReadBackWindowLength);
  std::unique_ptr<char[]> window(new char[kWindow]);
  HANDLE out = CreateFileA("Qrvdata.out", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  for (size_t done = 0; done < length;) {
    const size_t n = std::min(kWindow, length - done);
    std::memcpy(window.get(), input + done, n);
    DWORD put = 0;
    if (!WriteFile(out, window.get(), static_cast<DWORD>(n), &put, nullptr) || put != n) return 1;
    done += n;
  }
  LARGE_INTEGER start{};
  if (!FlushFileBuffers(out) || !SetFilePointerEx(out, start, nullptr, FILE_BEGIN)) return 1;
  for (size_t done = 0; done < length; done += kWindow) {
    const size_t n = std::min(kWindow, length - done);
    if (!readAll(out, window.get(), n) || std::memcmp(window.get(), input + done, n) != 0) {
      return 1;
    }
  }
  std::free(input);
  return CloseHandle(out) ? 0 : 1;
}

#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
#endif
