#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "io/interruption.h"

namespace qrv {
namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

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

}  // namespace qrv
