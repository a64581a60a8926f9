// Runs stopped or raced at any moment: killed at many points of the output
// stage, or with names swapped under them as fast as the kernel can. The
// input never changes, nothing blocks, and there is never a Qrvdata.out but
// none or the complete, checked one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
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

// A byte inside a record the clean keeps, away from tags, lengths and keys:
// flipped, the clean differs in that one byte alone.
size_t keptByte(const std::vector<uint8_t>& db) {
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  const std::string_view tag = "?AVtServCharacter@@";
  for (size_t at = 0; at + 200 < db.size(); ++at) {
    if (std::memcmp(db.data() + at, tag.data(), tag.size()) != 0) continue;
    std::vector<uint8_t> flipped = db;
    flipped[at + 120] ^= 0x5A;
    const std::vector<uint8_t> now = oracle::filtered(flipped.data(), flipped.size());
    if (now.size() != clean.size()) continue;
    int differences = 0;
    for (size_t i = 0; i < now.size(); ++i) differences += now[i] != clean[i] ? 1 : 0;
    if (differences == 1) return at + 120;
  }
  return 0;
}

// Another program that writes Qrvdata.sds through a shared mapping alone:
// started before the run, it maps the file, stores into every page, and
// lets go of the file itself; told through `fifos`.go, it flips the byte at
// `at` through the mapping and says so through `fifos`.done. No write()
// and no msync: stores into pages already written move no times.
struct SharedWriter {
  int pid = -1;
  SharedWriter(const std::string& path, size_t at, const std::string& fifos) {
    EXPECT_EQ(mkfifo((fifos + ".go").c_str(), 0600), 0);
    EXPECT_EQ(mkfifo((fifos + ".done").c_str(), 0600), 0);
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
      const int fd = open(path.c_str(), O_RDWR);
      struct stat info {};
      fstat(fd, &info);
      const auto n = static_cast<size_t>(info.st_size);
      auto* const bytes = static_cast<volatile uint8_t*>(
          mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
      if (bytes == MAP_FAILED) _exit(1);
      close(fd);
      for (size_t page = 0; page < n; page += 4096) bytes[page] = bytes[page];
      if (write(ready[1], "r", 1) != 1) _exit(1);
      char byte = 0;
      const int go = open((fifos + ".go").c_str(), O_RDONLY);
      if (go < 0 || read(go, &byte, 1) != 1) _exit(1);
      bytes[at] = static_cast<uint8_t>(bytes[at] ^ 0x5A);
      const int done = open((fifos + ".done").c_str(), O_WRONLY);
      if (done < 0 || write(done, "d", 1) != 1) _exit(1);
      close(done);
      // Holds the mapping until it is ended.
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the writer did not start";
    close(ready[0]);
  }
  ~SharedWriter() {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// Changes to Qrvdata.sds that leave no trace in its size or times, made at
// named points of a run after it first looked at it: a writer through a
// shared mapping, where no lease tells of it (a file system without leases,
// or another user's file), and a save in place whose times are put back, on
// a file system that keeps no change time. Both are found by the hash of
// the file's bytes, however long ago it was last written; a writer that a
// lease tells of is refused at once.
TEST(Races, InputChangedWithoutATraceInItsTimes) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(1 << 20, 21));
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  const size_t at = keptByte(db);
  ASSERT_NE(at, 0u) << "no kept character record";
  const std::vector<uint8_t> lastMonths = {0x55, 0x55};
  const std::string kChanged =
      "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
      "        server?) wrote to it. Stop the server, then run qrvclean again.\n";
  const std::string kInUse =
      "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).\n"
      "        Nothing was read or written. Stop the server, then run this again.\n";
  const std::string kPrompt = "\nPress any key to exit...";
  const struct {
    const char* how;
    const char* point;  // null: none; the writer is there from the start
    std::vector<std::pair<std::string, std::string>> seams;
  } kCases[] = {
      {"shared", "write", {{"QRV_NO_LEASE", "1"}}},
      {"shared", "flush", {{"QRV_NO_LEASE", "1"}}},
      {"shared", "close", {{"QRV_NO_LEASE", "1"}}},
      {"shared", nullptr, {}},
      {"oldtimes", "write", {{"QRV_HOLD_CHANGE_TIME", "1"}}},
      {"oldtimes", "flush", {{"QRV_HOLD_CHANGE_TIME", "1"}}},
      {"oldtimes", "close", {{"QRV_HOLD_CHANGE_TIME", "1"}}},
  };
  for (const bool cleaner : {true, false}) {
    for (const auto& c : kCases) {
      const std::string row = std::string(cleaner ? "qrvclean" : "qrvsetcount") + ", " + c.how +
                              " at " + (c.point ? c.point : "the start");
      SCOPED_TRACE(row);
      TempDir dir;
      const std::string input = dir.file("Qrvdata.sds");
      writeFile(input, db);
      const std::vector<uint8_t> before = cleaner ? lastMonths : clean;
      writeFile(dir.file("Qrvdata.out"), before);
      const bool shared = std::string(c.how) == "shared";
      std::unique_ptr<SharedWriter> writer;
      if (shared) writer = std::make_unique<SharedWriter>(input, at, dir.file("writer"));
      // Last written an hour ago, as far as its times tell.
      struct timespec old {};
      clock_gettime(CLOCK_REALTIME, &old);
      old.tv_sec -= 3600;
      const struct timespec times[2] = {old, old};
      ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
      RunOptions options{.args = {}, .seams = c.seams};
      if (c.point != nullptr) {
        options.seams.push_back({"QRV_MOVE_INPUT_AT", c.point});
        options.seams.push_back({"QRV_MOVE_INPUT", c.how});
        options.seams.push_back({"QRV_SHARED_WRITER", dir.file("writer")});
      }
      const RunResult r = runProgram(cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path, options);
      const std::string name = row + ", status " + std::to_string(r.status) + "\n" + r.out;
      EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp"))) << name;
      if (c.point == nullptr) {
        EXPECT_EQ(r.status, cleaner ? 255 : 253) << name;
        EXPECT_TRUE(r.out.ends_with(kInUse +
                                    (cleaner ? "Fatal:  Error (-1) encountered. Shutting down.\n"
                                             : "Fatal:  Error (-3) encountered. Shutting down.\n") +
                                    kPrompt))
            << name;
        EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << name;
        continue;
      }
      ASSERT_NE(readFile(input), db) << name << ": nothing moved";
      std::string ending = kChanged;
      if (!cleaner) {
        EXPECT_EQ(r.status, 248) << name;
        ending +=
            "        Qrvdata.out was left as it was.\nFatal:  Error (-8) encountered. Shutting "
            "down.\n";
        EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << name;
      } else {
        // The old Qrvdata.out went before the first write.
        EXPECT_EQ(r.status, 250) << name;
        ending +=
            "        There is no Qrvdata.out now.\nFatal:  Error (-6) encountered. Shutting "
            "down.\n";
        EXPECT_FALSE(fileExists(dir.file("Qrvdata.out"))) << name;
      }
      EXPECT_TRUE(r.out.ends_with(ending + kPrompt)) << name;
    }
  }
}

// A save that grows the file in steps, 64 KiB every 50 ms, its time set
// once at its start: a run that loads it between two steps finds a file
// that looks whole, whose count does not match. Where a lease tells of the
// writer, the run refuses at once; where none does, it watches the file
// before it refuses, and says that it changed, not that its count is wrong.
TEST(Races, ACountMismatchOfAFileBeingWrittenIsAChange) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(1 << 20, 23));
  const std::string kChanged =
      "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
      "        server?) wrote to it. Stop the server, then run qrvclean again.\n";
  const std::string kPrompt = "\nPress any key to exit...";
  const std::string kInUse =
      "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).\n"
      "        Nothing was read or written. Stop the server, then run this again.\n";
  for (const bool cleaner : {true, false}) {
    for (const bool lease : {true, false}) {
      const std::string row =
          std::string(cleaner ? "qrvclean" : "qrvsetcount") + (lease ? ", a lease" : ", no lease");
      SCOPED_TRACE(row);
      TempDir dir;
      const std::string input = dir.file("Qrvdata.sds");
      const std::vector<uint8_t> before = {0x55, 0x55};
      writeFile(dir.file("Qrvdata.out"), before);
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const int pid = fork();
      if (pid == 0) {
        const int fd = open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        constexpr size_t kStep = 64 << 10;
        size_t done = std::min(kStep * 2, db.size());
        if (fd < 0 || write(fd, db.data(), done) != static_cast<ssize_t>(done)) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        while (done < db.size()) {
          usleep(50000);
          const size_t n = std::min(kStep, db.size() - done);
          if (write(fd, db.data() + done, n) != static_cast<ssize_t>(n)) _exit(1);
          done += n;
        }
        _exit(0);
      }
      close(ready[1]);
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
      close(ready[0]);
      RunOptions options;
      if (!lease) options.seams = {{"QRV_NO_LEASE", "1"}};
      const RunResult r = runProgram(cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path, options);
      int status = 0;
      waitpid(pid, &status, 0);
      const std::string name = row + ", status " + std::to_string(r.status) + "\n" + r.out;
      EXPECT_EQ(status, 0) << name << ": the save failed";
      EXPECT_EQ(readFile(input), db) << name;
      std::string ending;
      if (lease) {
        EXPECT_EQ(r.status, cleaner ? 255 : 253) << name;
        ending = kInUse + (cleaner ? "Fatal:  Error (-1) encountered. Shutting down.\n"
                                   : "Fatal:  Error (-3) encountered. Shutting down.\n");
      } else {
        EXPECT_EQ(r.status, cleaner ? 255 : 248) << name;
        ending = kChanged + "        Qrvdata.out was left as it was.\n" +
                 (cleaner ? "Fatal:  Error (-1) encountered. Shutting down.\n"
                          : "Fatal:  Error (-8) encountered. Shutting down.\n");
      }
      EXPECT_TRUE(r.out.ends_with(ending + kPrompt)) << name;
      EXPECT_EQ(r.out.find("there should be"), std::string::npos) << name;
      EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << name;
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
    SCOPED_TRACE(c.name);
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
