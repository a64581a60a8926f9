// Test helpers: scratch folders and files (io/test_files.h), and running a
// built program (qrvclean, qrvsetcount, qrvreplace) the way scripts do,
// without a controlling terminal and with stdin from /dev/null, so its key
// wait ends at once.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "io/test_files.h"

namespace qrv::test {

using iotest::fileExists;
using iotest::inScratchFolder;
using iotest::readFile;
using iotest::TempDir;
using iotest::writeFile;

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

// As startProgram, with the options of runProgram (its seams and limits;
// not asNobody).
int startProgram(const std::string& program, const std::string& dir, const RunOptions& options);

// Waits for a started program; its exit status 0..255, or -signal.
int waitForProgram(int pid);

// What waitForStopOrEnd gives for a program that stopped.
inline constexpr int kStopped = -1000;

// Waits until a started program stops (SIGSTOP) or ends: kStopped, or its
// exit status as waitForProgram gives it. One that does neither within a
// minute is killed.
int waitForStopOrEnd(int pid);

// Runs qrvclean in `dir`.
RunResult runCleaner(const std::string& dir, const RunOptions& options = {});

// Runs qrvsetcount in `dir`.
RunResult runSetter(const std::string& dir, const RunOptions& options = {});

}  // namespace qrv::test
