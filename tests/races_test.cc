// Runs stopped or raced at any moment: killed at many points of the output
// stage, or with names swapped under them as fast as the kernel can. The
// input never changes, nothing blocks, and there is never a Qrvdata.out but
// none or the complete, checked one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dbgen/dbgen.h"
#include "oracle.h"
#include "process.h"

namespace qrv::test {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until `path` exists or the program ends; false when time runs out.
bool waitForFileOrEnd(const std::string& path, int pid) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (!fileExists(path)) {
    if (kill(pid, 0) != 0 || Clock::now() > end) return false;
    usleep(200);
  }
  return true;
}

TEST(Races, KilledDuringTheOutputLeavesNoPartialOutput) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(12 << 20, 6));
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  TempDir dir;
  writeFile(dir.file("Qrvdata.sds"), db);
  const std::string out = dir.file("Qrvdata.out");
  const std::string newFile = dir.file("Qrvdata.out.tmp");
  const struct {
    int signal;
    int points;
  } kSignals[] = {{SIGKILL, 12}, {SIGTERM, 4}, {SIGINT, 4}, {SIGHUP, 4}};
  // How long the output stage takes here, from the new file's appearance to
  // the end of the run, so that the kills spread over all of it.
  const int first = startProgram(QRVCLEAN_PATH, dir.path);
  ASSERT_TRUE(waitForFileOrEnd(newFile, first));
  const auto begun = Clock::now();
  ASSERT_EQ(waitForProgram(first), 0);
  const auto stageUs =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun).count();
  ASSERT_EQ(readFile(out), clean);
  int partial = 0;
  int whole = 0;
  for (const auto& s : kSignals) {
    for (int k = 0; k < s.points; ++k) {
      writeFile(out, {0x55, 0x55});  // last month's
      unlink(newFile.c_str());       // what the kill before left
      const int pid = startProgram(QRVCLEAN_PATH, dir.path);
      // The new file appears when the output stage begins writing; the
      // kills then land at steps through the write, flush, read-back and
      // rename.
      if (waitForFileOrEnd(newFile, pid)) {
        usleep(static_cast<useconds_t>(stageUs * k / (s.points - 1)));
      }
      kill(pid, s.signal);
      const int status = waitForProgram(pid);
      const std::string at = strsignal(s.signal) + std::string(" at step ") + std::to_string(k);
      // Killed before the old output went, it is still there; killed after
      // the rename, the whole new one is; never anything else.
      if (fileExists(out)) {
        const std::vector<uint8_t> left = readFile(out);
        EXPECT_TRUE(left == clean || left == (std::vector<uint8_t>{0x55, 0x55})) << at;
      }
      if (s.signal != SIGKILL) {
        EXPECT_FALSE(fileExists(newFile)) << at << ": an interruption left the new file";
      }
      partial += status == -s.signal && fileExists(newFile) ? 1 : 0;
      whole += fileExists(out) ? 1 : 0;
    }
  }
  EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db);
  // Whatever the killed runs left, the next one cleans as usual.
  const RunResult again = runCleaner(dir.path);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(readFile(out), clean);
  EXPECT_FALSE(fileExists(newFile));
  std::printf("output stage %lld us; killed runs that left the new file: %d, a whole output: %d\n",
              static_cast<long long>(stageUs), partial, whole);
}

// The database is read where it lies, not copied: another program cutting it
// short mid-run makes the run say so, and even then there is never a new
// file left nor a Qrvdata.out that is not the clean of the whole database.
TEST(Races, InputCutShortDuringTheRunLeavesNoPartialOutput) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(12 << 20, 9));
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  const std::vector<uint8_t> lastMonths = {0x55, 0x55};
  TempDir dir;
  const std::string input = dir.file("Qrvdata.sds");
  const std::string out = dir.file("Qrvdata.out");
  const std::string newFile = dir.file("Qrvdata.out.tmp");
  writeFile(input, db);
  const auto begun = Clock::now();
  ASSERT_EQ(waitForProgram(startProgram(QRVCLEAN_PATH, dir.path)), 0);
  const auto runUs =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun).count();
  constexpr int kPoints = 16;
  int refused = 0;
  for (int k = 0; k < kPoints; ++k) {
    writeFile(input, db);
    writeFile(out, lastMonths);
    const int pid = startProgram(QRVCLEAN_PATH, dir.path);
    usleep(static_cast<useconds_t>(runUs * k / (kPoints - 1)));
    ASSERT_EQ(truncate(input.c_str(), static_cast<off_t>(db.size() / 2)), 0);
    const int status = waitForProgram(pid);
    const std::string at =
        "cut at step " + std::to_string(k) + ", status " + std::to_string(status);
    // No crash: a cut is found and said, with the codes of a change, or
    // came before the run opened the file, which then fails its count.
    EXPECT_TRUE(status == 0 || status == 255 || status == 250 || status == 253) << at;
    EXPECT_FALSE(fileExists(newFile)) << at << ": the new file was left";
    if (status == 0) {
      EXPECT_EQ(readFile(out), clean) << at;
    } else if (status == 255 || status == 253) {
      EXPECT_EQ(readFile(out), lastMonths) << at;
    } else if (status == 250) {
      EXPECT_FALSE(fileExists(out)) << at;
    }
    refused += status != 0 ? 1 : 0;
  }
  std::printf("run %lld us; runs that found the cut: %d of %d\n", static_cast<long long>(runUs),
              refused, kPoints);
}

// Another program (a server that was not stopped) writes, replaces or cuts
// Qrvdata.sds at named points of a run. Whatever the point, the run either
// leaves the exact clean of the database as it now is and says so, or says
// that the database moved and what that left of Qrvdata.out, which is then
// exactly that.
TEST(Races, InputMovesAtNamedPointsOfTheRun) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(1 << 20, 21));
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  const std::vector<uint8_t> lastMonths = {0x55, 0x55};
  const struct {
    const char* how;
    const char* line;
  } kMoves[] = {
      {"inplace",
       "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
       "        server?) wrote to it. Stop the server, then run qrvclean again.\n"},
      {"replace",
       "Fatal:  Qrvdata.sds was replaced while it was being cleaned: another program (the\n"
       "        server?) saved a new one. Stop the server, then run qrvclean again.\n"},
      {"cut",
       "Fatal:  Qrvdata.sds was cut short while it was being cleaned: another program (the\n"
       "        server?) rewrote it. Stop the server, then run qrvclean again.\n"},
  };
  const char* kPoints[] = {"load", "write", "flush", "close"};
  const std::string kPrompt = "\nPress any key to exit...";
  for (const bool cleaner : {true, false}) {
    for (const char* point : kPoints) {
      for (const auto& move : kMoves) {
        TempDir dir;
        writeFile(dir.file("Qrvdata.sds"), db);
        // qrvsetcount is given the clean it certifies and writes again.
        const std::vector<uint8_t> before = cleaner ? lastMonths : clean;
        writeFile(dir.file("Qrvdata.out"), before);
        const RunResult r = runProgram(
            cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path,
            {.args = {}, .seams = {{"QRV_MOVE_INPUT_AT", point}, {"QRV_MOVE_INPUT", move.how}}});
        const std::string at = std::string(cleaner ? "qrvclean" : "qrvsetcount") + ", " + move.how +
                               " at " + point + ", status " + std::to_string(r.status) + "\n" +
                               r.out;
        const std::vector<uint8_t> now = readFile(dir.file("Qrvdata.sds"));
        ASSERT_NE(now, db) << at << ": the seam moved nothing";
        EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp"))) << at;
        // The database moved before the run first looked at it: its clean is
        // then as good as any.
        const bool mayPass = std::string(point) == "load" && std::string(move.how) != "cut";
        if (r.status == 0 && mayPass && cleaner) {
          EXPECT_EQ(readFile(dir.file("Qrvdata.out")), oracle::filtered(now.data(), now.size()))
              << at;
          continue;
        }
        std::string ending;
        if (!cleaner) {
          EXPECT_EQ(r.status, 248) << at;
          ending = std::string(move.line) + "        Qrvdata.out was left as it was.\n" +
                   "Fatal:  Error (-8) encountered. Shutting down.\n";
          EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << at;
        } else if (r.status == 255) {
          ending = std::string(move.line) + "        Qrvdata.out was left as it was.\n" +
                   "Fatal:  Error (-1) encountered. Shutting down.\n";
          EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << at;
        } else {
          EXPECT_EQ(r.status, 250) << at;
          ending = std::string(move.line) + "        There is no Qrvdata.out now.\n" +
                   "Fatal:  Error (-6) encountered. Shutting down.\n";
          EXPECT_FALSE(fileExists(dir.file("Qrvdata.out"))) << at;
        }
        EXPECT_TRUE(r.out.ends_with(ending + kPrompt)) << at;
      }
    }
  }
}

// Exchanges two names in a loop until told to stop.
struct Swapper {
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread thread;
  Swapper(const std::string& a, const std::string& b)
      : thread([this, a, b] {
          while (!stop) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
          }
        }) {}
  ~Swapper() {
    stop = true;
    thread.join();
  }
};

TEST(Races, NamesSwappedDuringRunsNeverChangeTheInputNorBlock) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(256 << 10, 7));
  const struct {
    const char* name;
    const char* program;
    void (*prepare)(const TempDir&);
    const char* first;
    const char* second;
  } kCases[] = {
      {"qrvclean, Qrvdata.out swapped with a symbolic link to Qrvdata.sds", QRVCLEAN_PATH,
       [](const TempDir& d) { ASSERT_EQ(symlink("Qrvdata.sds", d.file("evil").c_str()), 0); },
       "Qrvdata.out", "evil"},
      {"qrvclean, Qrvdata.out swapped with a hard link to Qrvdata.sds", QRVCLEAN_PATH,
       [](const TempDir& d) {
         ASSERT_EQ(link(d.file("Qrvdata.sds").c_str(), d.file("evil").c_str()), 0);
       },
       "Qrvdata.out", "evil"},
      {"qrvsetcount, Qrvdata.out swapped with a symbolic link to Qrvdata.sds", QRVSETCOUNT_PATH,
       [](const TempDir& d) { ASSERT_EQ(symlink("Qrvdata.sds", d.file("evil").c_str()), 0); },
       "Qrvdata.out", "evil"},
      {"qrvsetcount, Qrvdata.out swapped with a hard link to Qrvdata.sds", QRVSETCOUNT_PATH,
       [](const TempDir& d) {
         ASSERT_EQ(link(d.file("Qrvdata.sds").c_str(), d.file("evil").c_str()), 0);
       },
       "Qrvdata.out", "evil"},
      {"qrvclean, Qrvdata.sds swapped with a pipe", QRVCLEAN_PATH,
       [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("pipe").c_str(), 0600), 0); }, "Qrvdata.sds",
       "pipe"},
  };
  constexpr int kRuns = 25;
  for (const auto& c : kCases) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db);
    ASSERT_EQ(runCleaner(dir.path).status, 0) << c.name;
    c.prepare(dir);
    int hung = 0;
    int swaps = 0;
    {
      Swapper swapper(dir.file(c.first), dir.file(c.second));
      for (int run = 0; run < kRuns; ++run) {
        const RunResult r = runProgram(c.program, dir.path, {.args = {}, .timeoutMs = 10000});
        hung += r.status == -SIGKILL ? 1 : 0;
      }
      swaps = swapper.swaps;
    }
    EXPECT_EQ(hung, 0) << c.name;
    EXPECT_GT(swaps, kRuns) << c.name << ": the names were hardly swapped";
    // The database is under one of the two names when the swaps stop.
    struct stat info {};
    const bool inPlace = stat(dir.file("Qrvdata.sds").c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::string input = dir.file(inPlace ? "Qrvdata.sds" : c.second);
    EXPECT_EQ(readFile(input), db) << c.name;
  }
}

}  // namespace
}  // namespace qrv::test
