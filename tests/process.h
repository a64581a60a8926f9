// Test helpers: scratch folders, files, and running the built qrvclean the
// way scripts do, without a controlling terminal and with stdin from
// /dev/null, so its key wait ends at once.
#pragma once

#include <cstdint>
#include <string>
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

struct RunResult {
  std::string out;
  std::string err;
  int status = -1000;  // exit status 0..255, or -signal when killed
};

// Runs qrvclean in `dir` with `args`. A nonzero `addressSpaceLimit` caps the
// program's virtual memory (RLIMIT_AS).
RunResult runCleaner(const std::string& dir, const std::vector<std::string>& args = {},
                     int64_t addressSpaceLimit = 0);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);

// The console transcript of a run, from the banner to the prompt, given the
// lines that follow the banner's empty line.
std::string transcript(const std::string& body);

}  // namespace qrv::test
