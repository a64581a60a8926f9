/*
 * Builds the generated databases the benchmark drivers time, and runs one process at a time over
 * them. A case becomes a file in the cache the first time it is needed; later runs reuse it
 * through a hard link in a scratch folder. Failures to save a database or to end with the expected
 * status exit the whole benchmark, so a driver never averages in a failed run.
 */
#include "bench_common.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "scan/record_layout.h"
#include "scan/type_tag.h"
#include "spawn/spawn.h"

namespace fs = std::filesystem;

namespace qrv::bench {

Sample runIn(const std::vector<std::string>& argv, const fs::path& dir, int expectedStatus) {
  std::error_code error;
  // Done before the clock starts; the error code keeps a missing file from throwing.
  fs::remove(dir / "Qrvdata.out", error);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = startDetached({.argv = argv, .dir = dir.string(), .err = STDERR_FILENO});
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid, since it gives the usage of this child alone.
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An exit status keeps only its low 8 bits, so an expected -4 is compared as 252.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != (expectedStatus & 0xFF)) {
    std::fprintf(stderr, "%s failed in %s (status %d)\n", argv[0].c_str(), dir.c_str(), status);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

// Sorts its own copy, so the caller's order stays; v must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double slowestOverFastest(const std::vector<double>& v) {
  return *std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end());
}

Case realistic(std::string name, const gen::DatabaseShape& shape) {
  Case c;
  c.name = std::move(name);
  c.shape = shape;
  return c;
}

Case defeating(std::string name, std::string filler, bool fixedObjects, int status) {
  Case c;
  c.name = std::move(name);
  c.filler = std::move(filler);
  c.fixedObjects = fixedObjects;
  c.status = status;
  return c;
}

Case realisticOfSize(int64_t mb) {
  return realistic(std::to_string(mb) + "MB",
                   gen::shapeForSize(mb * kMB, static_cast<uint64_t>(1000 + mb)));
}

namespace {

std::vector<uint8_t> makeDatabase(const Case& c) {
  if (c.filler.empty()) return gen::generateDatabase(c.shape);
  std::vector<uint8_t> db(8, 0);
  if (c.fixedObjects) {
    for (std::string_view tag : gen::kFurtherTags) db.insert(db.end(), tag.begin(), tag.end());
  }
  // Whole repeats only, rounded down: "?AVt" after the bare 8-byte header goes in (67108864 - 8) /
  // 4 = 16777214 times.
  const size_t repeats = (64 * kMB - db.size()) / c.filler.size();
  for (size_t i = 0; i < repeats; ++i) db.insert(db.end(), c.filler.begin(), c.filler.end());
  // Last, because the count is taken over the finished bytes.
  gen::setHeaderCount(
      db, static_cast<uint32_t>(countObjects(db.data(), static_cast<int32_t>(db.size()))));
  return db;
}

// The setting chosen in a kernel file that lists them all ("always [madvise]
// never" gives "madvise").
std::string chosenSetting(const char* path) {
  const std::string line = firstLine(path);
  const size_t open = line.find('['), close = line.find(']');
  // For "always [madvise] never" open is 7 and close 15, giving 7 characters from 8; a line
  // without brackets comes back whole.
  return open < close && close != std::string::npos ? line.substr(open + 1, close - open - 1)
                                                    : line;
}

}  // namespace

std::string shortestCharacter() {
  const uint8_t key[kOwnerKeyBytes] = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> record;
  gen::appendRecord(record, kServCharacterTag, 44, kCharacterLayout.keyStart, key, 44);
  return std::string(record.begin(), record.end());
}

std::string firstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  return std::getline(in, line) ? line : "?";
}

fs::path cached(const fs::path& cache, const Case& c) {
  // The name alone is the key: a case whose contents change needs a new name or its old file
  // deleted.
  const fs::path file = cache / (c.name + ".sds");
  if (!fs::exists(file)) {
    std::fprintf(stderr, "generating %s...\n", file.c_str());
    const std::vector<uint8_t> db = makeDatabase(c);
    const fs::path partial = cache / (c.name + ".partial");
    if (!gen::saveDatabase(partial, db)) {
      std::fprintf(stderr, "cannot write %s\n", partial.c_str());
      std::exit(1);
    }
    // Renamed only once fully saved, so an interrupted generation is not taken for a finished
    // database.
    fs::rename(partial, file);
  }
  return file;
}

fs::path scratchFolder(const fs::path& cache, const Case& c, const std::string& suffix) {
  const fs::path db = cached(cache, c);
  const fs::path dir = cache / ("run-" + c.name + suffix);
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A link avoids copying, but shares its bytes with the cached file: a program writing
  // Qrvdata.sds in place would change later runs too.
  fs::create_hard_link(db, dir / "Qrvdata.sds");
  return dir;
}

std::string machineLine() {
  return "transparent huge pages: enabled=" +
         chosenSetting("/sys/kernel/mm/transparent_hugepage/enabled") +
         " defrag=" + chosenSetting("/sys/kernel/mm/transparent_hugepage/defrag") +
         "; load average: " + firstLine("/proc/loadavg");
}

}  // namespace qrv::bench
