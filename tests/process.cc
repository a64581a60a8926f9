/*
 * Starts programs through startDetached and turns how they end into a status. runProgram also
 * collects both output streams through pipes until each closes, then waits for the process. The
 * startProgram pair returns at once with a process id, which the caller hands to waitForProgram or
 * waitForStopOrEnd. Options that need the new process itself, such as limits and environment,
 * reach applyOptions as a pointer to the caller's RunOptions.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "spawn/spawn.h"

namespace qrv::test {

namespace {

// The options that act inside the started process, before the program runs.
void applyOptions(const void* context) {
  const RunOptions& options = *static_cast<const RunOptions*>(context);
  if (options.addressSpaceLimit > 0) {
    // Soft and hard limit are both set, so a program without privileges cannot raise its own cap.
    const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                       static_cast<rlim_t>(options.addressSpaceLimit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  if (options.fileSizeLimit > 0) {
    const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                       static_cast<rlim_t>(options.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.failMallocSize > 0) {
    setenv("LD_PRELOAD", QRV_FAIL_MALLOC_PATH, 1);
    setenv("QRV_FAIL_MALLOC_SIZE", std::to_string(options.failMallocSize).c_str(), 1);
  }
  if (!options.seams.empty()) {
    setenv("LD_PRELOAD", QRV_SEAMS_PATH, 1);
    // A sanitized program wants its runtime first; the seams come first.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    for (const auto& [name, value] : options.seams) setenv(name.c_str(), value.c_str(), 1);
  }
  // The group changes first, since setgid would be refused once the user is no longer root. If
  // either call fails, the process ends with 122 instead of running as root, where file modes
  // would not apply.
  if (options.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
    _exit(122);
  }
}

}  // namespace

RunResult runCleaner(const std::string& dir, const RunOptions& options) {
  return runProgram(QRVCLEAN_PATH, dir, options);
}

RunResult runSetter(const std::string& dir, const RunOptions& options) {
  return runProgram(QRVSETCOUNT_PATH, dir, options);
}

RunResult runProgram(const std::string& path, const std::string& dir, const RunOptions& options) {
  std::string program = path;
  if (options.asNobody) {
    // "nobody" may not reach the build folder; a copy in the scratch folder it can.
    const std::string copy = dir + "/" + std::filesystem::path(program).filename().string();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    program = copy;
  }
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec, so that the program holds only the ends it is given.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  const pid_t pid = startDetached({.argv = argv,
                                   .dir = dir,
                                   .out = outPipe[1],
                                   .err = errPipe[1],
                                   .prepare = applyOptions,
                                   .context = &options});
  // While this process held a write end, the reads below would never see the end of the output.
  close(outPipe[1]);
  close(errPipe[1]);
  RunResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    // The wait begins anew with each poll, so timeoutMs bounds a silence, not the whole run.
    if (poll(fds, 2, options.timeoutMs) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // Bytes still in the pipe after the program closes its end are read first; only then does
      // read give 0.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other stream can go on alone.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  // Pipes are still open here only when the loop was left by the kill.
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  result.status = waitForExit(pid);
  return result;
}

int startProgram(const std::string& program, const std::string& dir) {
  return startDetached({.argv = {program}, .dir = dir});
}

int startProgram(const std::string& program, const std::string& dir, const RunOptions& options) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  return startDetached({.argv = argv, .dir = dir, .prepare = applyOptions, .context = &options});
}

int waitForProgram(int pid) { return waitForExit(pid); }

int waitForStopOrEnd(int pid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    int status = 0;
    // WNOHANG keeps the call from blocking, so that the deadline below is checked about every
    // millisecond; WUNTRACED makes it report stops as well as ends.
    const pid_t got = waitpid(pid, &status, WUNTRACED | WNOHANG);
    if (got == pid) {
      if (WIFSTOPPED(status)) return kStopped;
      // An exit with 3 gives 3, an end by SIGTERM gives -15. The process is reaped by then, so its
      // id must not be waited for again, unlike that of a stopped one.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    if (got < 0) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      return waitForExit(pid);
    }
    usleep(1000);
  }
}

}  // namespace qrv::test
