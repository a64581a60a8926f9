// What the two benchmark drivers share: timed runs of whole processes in a
// scratch folder, medians, the generated databases they time (cached as
// files) and the machine's settings that the figures depend on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dbgen/dbgen.h"

namespace qrv::bench {

inline constexpr int64_t kMB = 1 << 20;

struct Sample {
  double seconds;
  long peakKb;  // the process's peak resident memory
};

// Runs argv (argv[0] a path) in `dir` without a controlling terminal, as
// scripts do, and times it whole; it must end with `expectedStatus`, else
// the benchmark stops. Qrvdata.out is removed from `dir` first.
Sample runIn(const std::vector<std::string>& argv, const std::filesystem::path& dir,
             int expectedStatus = 0);

double median(std::vector<double> v);
double slowestOverFastest(const std::vector<double>& v);

struct Case {
  std::string name;
  gen::DatabaseShape shape;  // the realistic database, when `filler` is empty
  std::string filler;  // else 64 MB of this text repeated, after the header (count made right)
  bool fixedObjects = false;  // the three fixed objects before the filler: the census passes
  int status = 0;             // the clean's exit code on it
};

Case realistic(std::string name, const gen::DatabaseShape& shape);
Case defeating(std::string name, std::string filler, bool fixedObjects, int status);

// The realistic database of about `mb` MB that both drivers time under the
// same name ("256MB").
Case realisticOfSize(int64_t mb);

// The shortest character record that is whole: its key ends at byte 44.
std::string shortestCharacter();

// The case's database in `cache`, generated the first time.
std::filesystem::path cached(const std::filesystem::path& cache, const Case& c);

// A scratch folder for the case's runs, the database linked into it as
// Qrvdata.sds.
std::filesystem::path scratchFolder(const std::filesystem::path& cache, const Case& c,
                                    const std::string& suffix = "");

// The first line of a file, or "?" when it cannot be read.
std::string firstLine(const char* path);

// "transparent huge pages: enabled=madvise defrag=madvise; load average: ...".
std::string machineLine();

}  // namespace qrv::bench
