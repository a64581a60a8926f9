// Starting a program the way the tests and the benchmark run the cleaner:
// without a controlling terminal, so that its wait for a key ends at once.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qrv {

// How the program is started. Its input is always /dev/null.
struct Start {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::string dir;                // the folder it runs in
  int out = -1;                   // where its output goes: a descriptor, or -1 for /dev/null
  int err = -1;                   // where its errors go, the same way
  // Called in the new process just before the program replaces it, with
  // `context`, for limits, environment or user; it may only do what is safe
  // after a fork, and ends the process with _exit when it cannot do its part.
  void (*prepare)(const void* context) = nullptr;
  const void* context = nullptr;
};

// Starts the program in a session of its own and returns its process id at
// once (-1 when no process could be made). The new process exits with 120
// when it cannot enter `dir`, with 121 when the program cannot be run.
pid_t startDetached(const Start& start);

// Waits for a started program; its exit status 0..255, or -signal.
int waitForExit(pid_t pid);

}  // namespace qrv
