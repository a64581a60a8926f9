// The floor of the benchmark: only what any program of this design must do.
// Reads Qrvdata.sds whole into one buffer, writes it to Qrvdata.out, flushes
// that to the disk (fsync) as the clean does, and reads it back through one
// reused window of 4 MiB, as the clean does, comparing it with what was
// written.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

int main() {
  std::ifstream in("Qrvdata.sds", std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0);
  std::unique_ptr<char[]> input(new char[static_cast<size_t>(length)]);
  in.read(input.get(), length);
  if (!in) return 1;

  const int out = open("Qrvdata.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  for (std::streamoff done = 0; done < length;) {
    const ssize_t n = write(out, input.get() + done, static_cast<size_t>(length - done));
    if (n <= 0) return 1;
    done += n;
  }
  if (fsync(out) != 0 || close(out) != 0) return 1;

  constexpr std::streamoff kWindow = std::streamoff{4} << 20;
  std::unique_ptr<char[]> window(new char[kWindow]);
  std::ifstream back("Qrvdata.out", std::ios::binary);
  for (std::streamoff done = 0; done < length; done += kWindow) {
    const std::streamoff n = std::min(kWindow, length - done);
    back.read(window.get(), n);
    if (!back || std::memcmp(window.get(), input.get() + done, static_cast<size_t>(n)) != 0) {
      return 1;
    }
  }
  return 0;
}
