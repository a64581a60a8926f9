/*
 * Starts a program in a session of its own, with /dev/null for input and for any output not given,
 * and later reports how it ended.
 */
#include "spawn/spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qrv {

pid_t startDetached(const Start& start) {
  // Made before the fork: the child only calls what is safe there.
  std::vector<char*> args;
  for (const std::string& a : start.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(start.dir.c_str()) != 0) _exit(120);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(start.out >= 0 ? start.out : devNull, 1);
    dup2(start.err >= 0 ? start.err : devNull, 2);
    if (start.prepare != nullptr) start.prepare(start.context);
    execv(args[0], args.data());
    // Reached only when execv fails; the parent sees 121 from waitForExit.
    _exit(121);
  }
  return pid;
}

int waitForExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by signal 9 gives -9, which no exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace qrv
