// qrvbench: times a whole clean against the floor program (load whole, write,
// flush to the disk, read back) and against a durable copy (cp, sync of the
// copy, cat of it) on generated databases of several sizes, alternating the
// three, and reports medians, the ratios and the clean's peak resident memory
// per input byte. Files of 64 MB built to defeat the scans ("?" runs, "?A",
// "?AV", back-to-back short characters) are timed against the realistic
// database of their size.
//   qrvbench BUILD_DIR CACHE_DIR [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dbgen/dbgen.h"
#include "scan/record_layout.h"
#include "scan/type_tag.h"

namespace fs = std::filesystem;

namespace {

struct Sample {
  double seconds;
  long peakKb;
};

// Runs `program` (a shell when `shellCommand` is given) in `dir` without a controlling terminal,
// as scripts do; it must end with `status`.
Sample runIn(const std::string& program, const fs::path& dir, int expectedStatus = 0,
             const char* shellCommand = nullptr) {
  std::error_code error;
  fs::remove(dir / "Qrvdata.out", error);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(120);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, 0);
    dup2(devNull, 1);
    if (shellCommand != nullptr) {
      execl(program.c_str(), program.c_str(), "-c", shellCommand, static_cast<char*>(nullptr));
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(121);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != (expectedStatus & 0xFF)) {
    std::fprintf(stderr, "%s failed in %s (status %d)\n", program.c_str(), dir.c_str(), status);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

constexpr int64_t kMB = 1 << 20;

struct Case {
  std::string name;
  qrv::gen::DatabaseShape shape;  // the realistic database, when `filler` is empty
  std::string filler;  // else 64 MB of this text repeated, after the header (count made right)
  bool fixedObjects = false;  // the three fixed objects before the filler: the census passes
  int status = 0;             // the clean's exit code on it
};

Case realistic(std::string name, const qrv::gen::DatabaseShape& shape) {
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

std::vector<uint8_t> makeDatabase(const Case& c) {
  if (c.filler.empty()) return qrv::gen::generateDatabase(c.shape);
  std::vector<uint8_t> db(8, 0);
  if (c.fixedObjects) {
    for (std::string_view tag : qrv::gen::kFurtherTags) db.insert(db.end(), tag.begin(), tag.end());
  }
  const size_t repeats = (64 * kMB - db.size()) / c.filler.size();
  for (size_t i = 0; i < repeats; ++i) db.insert(db.end(), c.filler.begin(), c.filler.end());
  qrv::gen::setHeaderCount(
      db, static_cast<uint32_t>(qrv::countObjects(db.data(), static_cast<int32_t>(db.size()))));
  return db;
}

// The shortest character record that is whole: its key ends at byte 44.
std::string shortestCharacter() {
  const uint8_t key[qrv::kOwnerKeyBytes] = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> record;
  qrv::gen::appendRecord(record, qrv::kServCharacterTag, 44, qrv::kCharacterLayout.keyStart, key,
                         44);
  return std::string(record.begin(), record.end());
}

// The first line of a file, or "?" when it cannot be read.
std::string firstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  return std::getline(in, line) ? line : "?";
}

// The setting chosen in a kernel file that lists them all ("always [madvise]
// never" gives "madvise").
std::string chosenSetting(const char* path) {
  const std::string line = firstLine(path);
  const size_t open = line.find('['), close = line.find(']');
  return open < close && close != std::string::npos ? line.substr(open + 1, close - open - 1)
                                                    : line;
}

fs::path cached(const fs::path& cache, const Case& c) {
  const fs::path file = cache / (c.name + ".sds");
  if (!fs::exists(file)) {
    std::fprintf(stderr, "generating %s...\n", file.c_str());
    const std::vector<uint8_t> db = makeDatabase(c);
    const fs::path partial = cache / (c.name + ".partial");
    if (!qrv::gen::saveDatabase(partial, db)) {
      std::fprintf(stderr, "cannot write %s\n", partial.c_str());
      std::exit(1);
    }
    fs::rename(partial, file);
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qrvbench BUILD_DIR CACHE_DIR [RUNS]\n");
    return 2;
  }
  const fs::path build = fs::absolute(argv[1]);
  const fs::path cache = fs::absolute(argv[2]);
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  fs::create_directories(cache);

  std::vector<Case> cases;
  for (int mb : {16, 64, 256}) {
    cases.push_back(
        realistic(std::to_string(mb) + "MB", qrv::gen::shapeForSize(mb * kMB, 1000 + mb)));
  }
  // Many small records: 300,000 characters and 300,000 ships in about 128 MB.
  qrv::gen::DatabaseShape many;
  many.seed = 300;
  many.keptCharacters = 291000;
  many.shortCharacters = 9000;
  many.shipsOfKept = 280000;
  many.shipsOfShort = 10000;
  many.shipsOfMissing = 10000;
  many.metaMapHexes = 20000;
  many.newsStories = 5000;
  many.preparedMissions = 5000;
  many.auctionItems = 10000;
  many.characterMin = 219, many.characterMax = 420;
  many.shortMin = 64, many.shortMax = 218;
  many.shipMin = 64, many.shipMax = 120;
  cases.push_back(realistic("300kx300k", many));
  // The same layout with characters' keys crafted to collide in a hash table
  // that nothing seeds: the ship rule must not care.
  qrv::gen::DatabaseShape crafted = many;
  crafted.craftedKeys = true;
  cases.push_back(realistic("300k-crafted", crafted));

  // Files that defeat a jump to the next "?", all but the last passing the
  // census so that the whole clean runs; "?AVt" repeated is objects of no
  // known class (-4 after both census passes).
  cases.push_back(defeating("64MB-all-?", "?", true, 0));
  cases.push_back(defeating("64MB-?A", "?A", true, 0));
  cases.push_back(defeating("64MB-?AV", "?AV", true, 0));
  cases.push_back(defeating("64MB-44B-chars", shortestCharacter(), true, 0));
  cases.push_back(defeating("64MB-?AVt", "?AVt", false, -4));

  std::printf("transparent huge pages: enabled=%s defrag=%s; load average: %s\n",
              chosenSetting("/sys/kernel/mm/transparent_hugepage/enabled").c_str(),
              chosenSetting("/sys/kernel/mm/transparent_hugepage/defrag").c_str(),
              firstLine("/proc/loadavg").c_str());
  std::printf("%-15s %6s %8s %8s %8s %7s %7s %9s %9s %8s\n", "case", "MB", "clean s", "floor s",
              "copy s", "/floor", "/copy", "ms per MB", "rss/byte", "max/min");
  double ratio256 = 0, copy256 = 0, rss256 = 0, spread256 = 0, clean64 = 0;
  double defeat = 0, defeatRss = 0, maxDefeatRss = 0;
  std::string defeatName = "none";
  for (const Case& c : cases) {
    const fs::path db = cached(cache, c);
    const fs::path dir = cache / ("run-" + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_hard_link(db, dir / "Qrvdata.sds");
    const double mb = static_cast<double>(fs::file_size(db)) / kMB;
    std::vector<double> clean, floor, copy;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
      const Sample a = runIn((build / "qrvclean").string(), dir, c.status);
      const Sample b = runIn((build / "qrvfloor").string(), dir);
      const Sample d = runIn("/bin/sh", dir, 0,
                             "cp Qrvdata.sds Qrvdata.out && sync Qrvdata.out && "
                             "cat Qrvdata.out >/dev/null");
      clean.push_back(a.seconds);
      floor.push_back(b.seconds);
      copy.push_back(d.seconds);
      peakKb = std::max(peakKb, a.peakKb);
    }
    fs::remove_all(dir);
    const double ratio = median(clean) / median(floor);
    const double copyRatio = median(clean) / median(copy);
    const double rss = peakKb * 1024.0 / static_cast<double>(fs::file_size(db));
    const double spread = *std::max_element(clean.begin(), clean.end()) /
                          *std::min_element(clean.begin(), clean.end());
    std::printf("%-15s %6.1f %8.3f %8.3f %8.3f %7.2f %7.2f %9.2f %9.2f %8.2f\n", c.name.c_str(), mb,
                median(clean), median(floor), median(copy), ratio, copyRatio,
                median(clean) / mb * 1e3, rss, spread);
    std::fflush(stdout);
    if (c.name == "256MB") ratio256 = ratio, copy256 = copyRatio, rss256 = rss, spread256 = spread;
    if (c.name == "64MB") clean64 = median(clean);
    if (!c.filler.empty() && clean64 > 0) {
      maxDefeatRss = std::max(maxDefeatRss, rss);
      if (median(clean) / clean64 > defeat) {
        defeat = median(clean) / clean64, defeatRss = rss, defeatName = c.name;
      }
    }
  }
  std::printf("load average: %s\n", firstLine("/proc/loadavg").c_str());
  std::printf(
      "ratio=%.2f copy_ratio=%.2f rss_per_byte=%.2f slowest/fastest=%.2f defeat_ratio=%.2f "
      "(%s) defeat_rss_per_byte=%.2f max_defeat_rss_per_byte=%.2f\n",
      ratio256, copy256, rss256, spread256, defeat, defeatName.c_str(), defeatRss, maxDefeatRss);
  return 0;
}
