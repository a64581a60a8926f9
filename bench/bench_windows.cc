// qrvbenchwin: times the x86_64 Windows clean under Wine against the Windows
// build of the floor program, and the Linux clean against the Linux floor,
// in one sitting, on the databases that qrvbench generates. Each round runs,
// in turn: an empty Windows program (Wine's own start-up and ending), the
// Windows clean, the Windows floor, the Linux clean and the Linux floor. One
// Wine server stays up for the whole sitting (wineserver -p), as an
// operator's Windows stays up, so no run starts it; the empty runs' median
// is taken out of every Windows time, and their peak memory out of every
// Windows peak. A first round is not counted.
//   qrvbenchwin LINUX_BUILD_DIR WINDOWS_BUILD_DIR CACHE_DIR [RUNS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"

namespace fs = std::filesystem;
using namespace qrv::bench;

namespace {

// The first of the paths that is a file, or "".
std::string firstExisting(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Runs the Wine program `tool` with `arg` to its end; false when it failed.
bool runTool(const std::string& tool, const std::string& arg) {
  const std::string command = "'" + tool + "' " + arg + " </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

struct Series {
  std::vector<double> seconds;
  std::vector<double> peakKb;
  void add(const Sample& s) {
    seconds.push_back(s.seconds);
    peakKb.push_back(static_cast<double>(s.peakKb));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: qrvbenchwin LINUX_BUILD_DIR WINDOWS_BUILD_DIR CACHE_DIR [RUNS]\n");
    return 2;
  }
  const fs::path linuxBuild = fs::absolute(argv[1]);
  const fs::path windowsBuild = fs::absolute(argv[2]);
  const fs::path cache = fs::absolute(argv[3]);
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  fs::create_directories(cache);

  const std::string wine = firstExisting({"/usr/lib/wine/wine64", "/usr/bin/wine64"});
  const std::string wineserver =
      firstExisting({"/usr/lib/wine/wineserver64", "/usr/bin/wineserver64", "/usr/bin/wineserver"});
  if (wine.empty() || wineserver.empty()) {
    std::fprintf(stderr, "no 64-bit Wine: install wine64\n");
    return 1;
  }
  // A prefix of the benchmark's own, made once and kept beside the databases.
  const fs::path prefix = cache / "wineprefix";
  setenv("WINEPREFIX", prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  if (!fs::exists(prefix / "system.reg")) {
    std::fprintf(stderr, "making the Wine prefix %s...\n", prefix.c_str());
    runTool(wine, "wineboot --init");
    runTool(wineserver, "-w");
  }
  if (!runTool(wineserver, "-p")) {
    std::fprintf(stderr, "cannot start %s -p\n", wineserver.c_str());
    return 1;
  }

  std::printf("%s\n", machineLine().c_str());
  std::printf("%-7s %6s %8s %8s %8s %8s %8s %7s %7s %9s %8s %9s\n", "case", "MB", "wine s", "win s",
              "wfloor s", "lin s", "lfloor s", "win/fl", "lin/fl", "relative", "rss/byte",
              "max/min");
  double relative = 0, winRatio = 0, linRatio = 0, rss = 0, spread = 0;
  double wineMin = 0, wineMedian = 0, wineMax = 0;
  for (const int mb : {64, 256}) {
    const Case c = realisticOfSize(mb);
    const fs::path dir = scratchFolder(cache, c, "-windows");
    const auto bytes = static_cast<double>(fs::file_size(dir / "Qrvdata.sds"));
    Series empty, winClean, winFloor, linClean, linFloor;
    // A round not counted first: the first Wine run after the server starts
    // also starts Wine's own services.
    for (int i = -1; i < runs; ++i) {
      const Sample e = runIn({wine, (windowsBuild / "qrvempty.exe").string()}, dir);
      const Sample w = runIn({wine, (windowsBuild / "qrvclean.exe").string()}, dir);
      const Sample f = runIn({wine, (windowsBuild / "qrvfloor.exe").string()}, dir);
      const Sample l = runIn({(linuxBuild / "qrvclean").string()}, dir);
      const Sample m = runIn({(linuxBuild / "qrvfloor").string()}, dir);
      if (i < 0) continue;
      empty.add(e), winClean.add(w), winFloor.add(f), linClean.add(l), linFloor.add(m);
    }
    fs::remove_all(dir);
    const double start = median(empty.seconds);
    std::vector<double> winNet;
    for (double s : winClean.seconds) winNet.push_back(s - start);
    const double win = median(winClean.seconds) - start;
    const double floor = median(winFloor.seconds) - start;
    winRatio = win / floor;
    linRatio = median(linClean.seconds) / median(linFloor.seconds);
    relative = winRatio / linRatio;
    const double peak = *std::max_element(winClean.peakKb.begin(), winClean.peakKb.end());
    rss = (peak - median(empty.peakKb)) * 1024.0 / bytes;
    spread = slowestOverFastest(winNet);
    wineMin = *std::min_element(empty.seconds.begin(), empty.seconds.end());
    wineMedian = start;
    wineMax = *std::max_element(empty.seconds.begin(), empty.seconds.end());
    std::printf("%-7s %6.1f %8.3f %8.3f %8.3f %8.3f %8.3f %7.2f %7.2f %9.2f %8.2f %9.2f\n",
                c.name.c_str(), bytes / kMB, start, win, floor, median(linClean.seconds),
                median(linFloor.seconds), winRatio, linRatio, relative, rss, spread);
    std::printf("        Wine's start-up and ending %.3f to %.3f s (median %.3f), peak %.0f KiB\n",
                wineMin, wineMax, wineMedian, median(empty.peakKb));
    std::fflush(stdout);
  }
  runTool(wineserver, "-k");
  std::printf("load average: %s\n", firstLine("/proc/loadavg").c_str());
  std::printf(
      "windows_ratio=%.2f linux_ratio=%.2f relative=%.2f rss_per_byte=%.2f slowest/fastest=%.2f "
      "wine_startup=%.3f..%.3f\n",
      winRatio, linRatio, relative, rss, spread, wineMin, wineMax);
  return 0;
}
