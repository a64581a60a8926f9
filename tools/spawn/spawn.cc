#include "spawn/spawn.h"

#include <fcntl.h>
#include <unistd.h>

namespace qrv {

pid_t startDetached(const std::vector<std::string>& argv, const std::string& dir, bool keepErrors) {
  // Made before the fork: the child only calls what is safe there.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    if (!keepErrors) dup2(devNull, 2);
    execv(args[0], args.data());
    _exit(121);
  }
  return pid;
}

}  // namespace qrv
