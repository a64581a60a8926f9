#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "io/wait_for_key.h"

namespace qrv {
namespace {

constexpr unsigned char kEscape = 0x1B;
// The bytes of one special key arrive together; a pause this long ends it.
constexpr int kSequenceGapMs = 50;

// Reads one byte; false on end of input or an error other than EINTR.
bool readByte(int fd, unsigned char& byte) {
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Discards the rest of an escape sequence so it does not spill into the
// shell after the program ends.
void drainSequence(int fd) {
  pollfd p{fd, POLLIN, 0};
  unsigned char byte = 0;
  while (poll(&p, 1, kSequenceGapMs) == 1 && (p.revents & POLLIN) != 0) {
    if (!readByte(fd, byte)) return;
  }
}

}  // namespace

void waitForKey() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no controlling terminal: nothing to wait for
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return;
  }
  termios raw = saved;
  // No line editing, no echo, and Ctrl+C / Ctrl+Z / Ctrl+S arrive as keys
  // instead of acting on the process while the terminal is raw.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps a key typed while the run was working: it ends the wait.
  if (tcsetattr(fd, TCSANOW, &raw) == 0) {
    unsigned char key = 0;
    if (readByte(fd, key) && key == kEscape) drainSequence(fd);
    tcsetattr(fd, TCSANOW, &saved);
  }
  close(fd);
}

}  // namespace qrv
