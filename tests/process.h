// Test helpers: scratch folders, files, and running a built program (qrvclean,
// qrvsetcount, qrvreplace) the way scripts do, without a controlling terminal
// and with stdin from /dev/null, so its key wait ends at once.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qrv::test {

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Runs `body` with the current folder set to `dir`, then goes back.
template <typename Body>
void inScratchFolder(const TempDir& dir, Body&& body) {
  char* const home = getcwd(nullptr, 0);
  if (home == nullptr || chdir(dir.path.c_str()) != 0) throw std::runtime_error("chdir failed");
  body();
  const bool back = chdir(home) == 0;
  std::free(home);
  if (!back) throw std::runtime_error("chdir back failed");
}

struct RunResult {
  std::string out;
  std::string err;
  int status = -1000;  // exit status 0..255, or -signal when killed
};

struct RunOptions {
  std::vector<std::string> args;
  int64_t addressSpaceLimit = 0;  // nonzero: caps virtual memory (RLIMIT_AS)
  int64_t fileSizeLimit = 0;      // nonzero: caps the size of files written (RLIMIT_FSIZE)
  bool asNobody = false;          // when root, runs as "nobody" so file modes apply
  int timeoutMs = 60000;          // then the program is killed: a run that blocks fails
  int64_t failMallocSize = 0;     // nonzero: malloc of exactly this many bytes fails
  // Set in the program's environment; any set makes it run with the seams
  // (tests/seams.cc) preloaded.
  std::vector<std::pair<std::string, std::string>> seams = {};
};

// Runs the program at `program` in `dir`.
RunResult runProgram(const std::string& program, const std::string& dir,
                     const RunOptions& options = {});

// Starts the program at `program` in `dir` the same way, its output
// discarded, and returns at once with its process id.
int startProgram(const std::string& program, const std::string& dir);

// Waits for a started program; its exit status 0..255, or -signal.
int waitForProgram(int pid);

// Runs qrvclean in `dir`.
RunResult runCleaner(const std::string& dir, const RunOptions& options = {});

// Runs qrvsetcount in `dir`.
RunResult runSetter(const std::string& dir, const RunOptions& options = {});

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace qrv::test
