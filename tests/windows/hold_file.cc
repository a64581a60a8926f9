// Another program holding a file, as a virus scanner, an indexer or a
// running server does: waits until the file `wait-for` exists, then opens
// `name` as `how` says and holds it for `ms` milliseconds.
//   qrvholdfile.exe wait-for name nodelete|write ms
// nodelete: read access without delete sharing (a removal or a rename over
// it fails while held); write: open for writing, as a server holds its
// database. Prints "ready" once waiting, then "held" or "not held".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const bool write = std::strcmp(argv[3], "write") == 0;
  const DWORD ms = static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10));
  std::printf("ready\n");
  std::fflush(stdout);
  for (int waited = 0; GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES; ++waited) {
    if (waited > 60000) return 3;
    Sleep(1);
  }
  const HANDLE file =
      CreateFileA(argv[2], write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("not held\n");
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(ms);
  CloseHandle(file);
  return 0;
}
