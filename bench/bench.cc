// qrvbench: times a whole clean against the floor program (load whole, write,
// flush to the disk, read back) and against a durable copy (cp, sync of the
// copy, cat of it) on generated databases of several sizes, alternating the
// three, and reports medians, the ratios and the clean's peak resident memory
// per input byte. Files of 64 MB built to defeat the scans ("?" runs, "?A",
// "?AV", back-to-back short characters) are timed against the realistic
// database of their size. With --sweep, databases of 1 GB and of 1.9 GB (the
// largest that the 32-bit program cleans) are timed too, and the cost per
// byte from 64 MB on is printed as a table of its own.
//   qrvbench BUILD_DIR CACHE_DIR [RUNS] [--sweep]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"

namespace fs = std::filesystem;
using namespace qrv::bench;

namespace {

struct Result {
  std::string name;
  double mb, clean, floor, copy, rss, spread;
};

void printHeading() {
  std::printf("%-15s %6s %8s %8s %8s %7s %7s %9s %9s %8s\n", "case", "MB", "clean s", "floor s",
              "copy s", "/floor", "/copy", "ms per MB", "rss/byte", "max/min");
}

void printRow(const Result& r) {
  std::printf("%-15s %6.1f %8.3f %8.3f %8.3f %7.2f %7.2f %9.2f %9.2f %8.2f\n", r.name.c_str(), r.mb,
              r.clean, r.floor, r.copy, r.clean / r.floor, r.clean / r.copy, r.clean / r.mb * 1e3,
              r.rss, r.spread);
  std::fflush(stdout);
}

// The clean, the floor and the durable copy in turn, `runs` times each.
Result timeCase(const fs::path& build, const fs::path& cache, const Case& c, int runs) {
  const fs::path dir = scratchFolder(cache, c);
  const auto bytes = static_cast<double>(fs::file_size(dir / "Qrvdata.sds"));
  std::vector<double> clean, floor, copy;
  long peakKb = 0;
  for (int i = 0; i < runs; ++i) {
    const Sample a = runIn({(build / "qrvclean").string()}, dir, c.status);
    const Sample b = runIn({(build / "qrvfloor").string()}, dir);
    const Sample d = runIn({"/bin/sh", "-c",
                            "cp Qrvdata.sds Qrvdata.out && sync Qrvdata.out && "
                            "cat Qrvdata.out >/dev/null"},
                           dir);
    clean.push_back(a.seconds);
    floor.push_back(b.seconds);
    copy.push_back(d.seconds);
    peakKb = std::max(peakKb, a.peakKb);
  }
  fs::remove_all(dir);
  return {c.name,
          bytes / kMB,
          median(clean),
          median(floor),
          median(copy),
          peakKb * 1024.0 / bytes,
          slowestOverFastest(clean)};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> args;
  bool sweep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sweep") == 0) {
      sweep = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: qrvbench BUILD_DIR CACHE_DIR [RUNS] [--sweep]\n");
    return 2;
  }
  const fs::path build = fs::absolute(args[0]);
  const fs::path cache = fs::absolute(args[1]);
  const int runs = args.size() > 2 ? std::max(1, std::atoi(args[2])) : 5;
  fs::create_directories(cache);

  std::vector<Case> cases;
  for (int mb : {16, 64, 256}) cases.push_back(realisticOfSize(mb));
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
  // 1.9 GB: 1830 MiB asked of the generator, about 1.88e9 bytes, below the
  // largest input the 32-bit program loads (about 1.96e9 bytes).
  std::vector<std::string> sweepNames = {"64MB", "256MB"};
  if (sweep) {
    for (int mb : {1024, 1830}) {
      cases.push_back(realisticOfSize(mb));
      sweepNames.push_back(cases.back().name);
    }
  }

  std::printf("%s\n", machineLine().c_str());
  printHeading();
  double ratio256 = 0, copy256 = 0, rss256 = 0, spread256 = 0, clean64 = 0;
  double defeat = 0, defeatRss = 0, maxDefeatRss = 0;
  std::string defeatName = "none";
  std::vector<Result> sweepRows;
  for (const Case& c : cases) {
    const Result r = timeCase(build, cache, c, runs);
    printRow(r);
    if (c.name == "256MB") {
      ratio256 = r.clean / r.floor, copy256 = r.clean / r.copy, rss256 = r.rss,
      spread256 = r.spread;
    }
    if (c.name == "64MB") clean64 = r.clean;
    if (std::find(sweepNames.begin(), sweepNames.end(), c.name) != sweepNames.end()) {
      sweepRows.push_back(r);
    }
    if (!c.filler.empty() && clean64 > 0) {
      maxDefeatRss = std::max(maxDefeatRss, r.rss);
      if (r.clean / clean64 > defeat) {
        defeat = r.clean / clean64, defeatRss = r.rss, defeatName = c.name;
      }
    }
  }
  double growth = 0;
  if (sweep) {
    // The realistic databases from 64 MB on, in one table: the cost per byte
    // and the ratios to the floor and the copy must not grow with the size.
    std::printf("sweep:\n");
    printHeading();
    for (const Result& r : sweepRows) printRow(r);
    growth = (sweepRows.back().clean / sweepRows.back().copy) / copy256;
  }
  std::printf("load average: %s\n", firstLine("/proc/loadavg").c_str());
  std::printf(
      "ratio=%.2f copy_ratio=%.2f rss_per_byte=%.2f slowest/fastest=%.2f defeat_ratio=%.2f "
      "(%s) defeat_rss_per_byte=%.2f max_defeat_rss_per_byte=%.2f",
      ratio256, copy256, rss256, spread256, defeat, defeatName.c_str(), defeatRss, maxDefeatRss);
  if (sweep) {
    std::printf(" copy_ratio_%s/256MB=%.2f", sweepRows.back().name.c_str(), growth);
  }
  std::printf("\n");
  return 0;
}
