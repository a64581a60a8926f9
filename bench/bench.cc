// qrvbench: times a whole clean against the floor program (load whole, write,
// read back whole) and against a plain copy (cp, then cat of the copy) on
// generated databases of several sizes, alternating the three, and reports
// medians, the ratios and the clean's peak resident memory per input byte.
// Two files made of "?" bytes, which defeat the scanners' skip to the next
// "?", are timed against the realistic database of their size.
//   qrvbench BUILD_DIR CACHE_DIR [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dbgen/dbgen.h"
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

struct Case {
  std::string name;
  qrv::gen::DatabaseShape shape;
  std::string defeat;  // when set: the file is this text repeated, header set to its count
  int status = 0;      // the clean's exit code on it
};

std::vector<uint8_t> makeDatabase(const Case& c) {
  if (c.defeat.empty()) return qrv::gen::generateDatabase(c.shape);
  std::vector<uint8_t> db(256 << 20);
  for (size_t i = 0; i < db.size(); ++i)
    db[i] = static_cast<uint8_t>(c.defeat[i % c.defeat.size()]);
  // The object count matches, so both census passes run before the end (-4).
  qrv::gen::setHeaderCount(db, 0);
  qrv::gen::setHeaderCount(
      db, static_cast<uint32_t>(qrv::countObjects(db.data(), static_cast<int32_t>(db.size()))));
  return db;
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

  constexpr int64_t kMB = 1 << 20;
  std::vector<Case> cases;
  for (int mb : {16, 64, 256}) {
    cases.push_back(
        {std::to_string(mb) + "MB", qrv::gen::shapeForSize(mb * kMB, 1000 + mb), "", 0});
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
  cases.push_back({"300kx300k", many, "", 0});
  // The same layout with characters' keys crafted to collide in a hash table
  // that nothing seeds: the ship rule must not care.
  qrv::gen::DatabaseShape crafted = many;
  crafted.craftedKeys = true;
  cases.push_back({"300k-crafted", crafted, "", 0});

  cases.push_back({"256MB-all-?", {}, "?", -4});
  cases.push_back({"256MB-?AVt", {}, "?AVt", -4});

  std::printf("%-13s %7s %8s %8s %8s %7s %7s %9s %9s\n", "case", "MB", "clean s", "floor s",
              "copy s", "/floor", "/copy", "ms per MB", "rss/byte");
  double ratio256 = 0, copy256 = 0, rss256 = 0, clean256 = 0, defeat = 0;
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
      const Sample d =
          runIn("/bin/sh", dir, 0, "cp Qrvdata.sds Qrvdata.out && cat Qrvdata.out >/dev/null");
      clean.push_back(a.seconds);
      floor.push_back(b.seconds);
      copy.push_back(d.seconds);
      peakKb = std::max(peakKb, a.peakKb);
    }
    fs::remove_all(dir);
    const double ratio = median(clean) / median(floor);
    const double copyRatio = median(clean) / median(copy);
    const double rss = peakKb * 1024.0 / static_cast<double>(fs::file_size(db));
    std::printf("%-13s %7.1f %8.3f %8.3f %8.3f %7.2f %7.2f %9.2f %9.2f\n", c.name.c_str(), mb,
                median(clean), median(floor), median(copy), ratio, copyRatio,
                median(clean) / mb * 1e3, rss);
    std::fflush(stdout);
    if (c.name == "256MB")
      ratio256 = ratio, copy256 = copyRatio, rss256 = rss, clean256 = median(clean);
    if (!c.defeat.empty() && clean256 > 0) defeat = std::max(defeat, median(clean) / clean256);
  }
  std::printf("ratio=%.2f copy_ratio=%.2f rss_per_byte=%.2f defeat_ratio=%.2f\n", ratio256, copy256,
              rss256, defeat);
  return 0;
}
