// qrvsetcount end to end: its exact transcript, its exit status, and what it
// leaves in Qrvdata.out and Qrvdata.sds, alone and after a clean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"
#include "scan/header.h"
#include "transcripts.h"

namespace qrv::test {
namespace {

RunResult runSetter(const std::string& dir, const RunOptions& options = {}) {
  return runProgram(QRVSETCOUNT_PATH, dir, options);
}

// Written out here, not taken from the program, so that a changed text fails.
std::string setterTranscript(const std::string& body) {
  return "========================================================================\n"
         "qrvsetcount\n"
         "                      Database Object Count Setter\n"
         "Sets the header object count of Qrvdata.out to the objects it holds.\n"
         "========================================================================\n"
         "\n" +
         body + "\nPress any key to exit...";
}

constexpr char kDone[] =
    "Info:   Done!\n"
    "        Back up your old database, copy Qrvdata.out to your ..\\saves\\Auto Save\\\n"
    "        directory, rename it to Qrvdata.sds, and start up your server.\n";

std::string counted(int32_t header, int32_t found) {
  return "Info:   Qrvdata.out read.\n"
         "Info:   Database object count: " +
         std::to_string(header) +
         "\n"
         "Info:   File object count: " +
         std::to_string(found) + "\n";
}

std::string changed(int32_t from, int32_t to) {
  return counted(from, to) + "Info:   Writing " + std::to_string(to) +
         " into the header (hex pairs 5,6,7,8)...\n"
         "Info:   Object count changed from " +
         std::to_string(from) + " to " + std::to_string(to) + ".\n" + kDone;
}

std::string alreadyRight(int32_t count) {
  return counted(count, count) +
         "Info:   The header already holds the right count. Nothing was changed.\n" + kDone;
}

// The objects a shape's database holds, and those a clean keeps: short
// characters and the ships of short or missing owners leave.
int32_t objectsOf(const gen::DatabaseShape& s) {
  return s.keptCharacters + s.shortCharacters + s.shipsOfKept + s.shipsOfShort + s.shipsOfMissing +
         s.metaMapHexes + s.newsStories + s.preparedMissions + s.auctionItems + s.furtherObjects;
}
int32_t keptObjectsOf(const gen::DatabaseShape& s) {
  return objectsOf(s) - s.shortCharacters - s.shipsOfShort - s.shipsOfMissing;
}

std::vector<uint8_t> concat(std::vector<uint8_t> head, std::string_view tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// Every byte but 4..7 equal, and the same length.
void expectOnlyCountBytesDiffer(const std::vector<uint8_t>& before,
                                const std::vector<uint8_t>& after, const char* name) {
  ASSERT_EQ(after.size(), before.size()) << name;
  for (size_t i = 0; i < before.size(); ++i) {
    if (i < 4 || i > 7) {
      EXPECT_EQ(after[i], before[i]) << name << " byte " << i;
    }
  }
}

// The two-step flow: the cleaner's output, given its count by qrvsetcount,
// passes a second clean's count check.
TEST(SetCount, CleanThenSetCountThenCleanAgain) {
  const gen::DatabaseShape example = gen::workedExampleShape();
  gen::DatabaseShape nothingLeaves = example;
  nothingLeaves.shortCharacters = 0;
  nothingLeaves.shipsOfShort = 0;
  nothingLeaves.shipsOfMissing = 0;
  gen::DatabaseShape onlyShipsLeave = gen::smallShape(5);
  onlyShipsLeave.shortCharacters = 0;
  onlyShipsLeave.shipsOfShort = 0;

  const struct {
    const char* name;
    gen::DatabaseShape shape;
  } kCases[] = {
      {"worked example", example},
      {"small", gen::smallShape(3)},
      {"only ships of missing owners leave", onlyShipsLeave},
      {"nothing leaves", nothingLeaves},
  };
  for (const auto& c : kCases) {
    const int32_t total = objectsOf(c.shape);
    const int32_t kept = keptObjectsOf(c.shape);
    TempDir first;
    const std::vector<uint8_t> db = gen::generateDatabase(c.shape);
    writeFile(first.file("Qrvdata.sds"), db);
    const RunResult clean = runCleaner(first.path);
    ASSERT_EQ(clean.out, transcript(cleanedTo(total, kept))) << c.name;
    const std::vector<uint8_t> cleaned = readFile(first.file("Qrvdata.out"));
    const ino_t inode = statOf(first.file("Qrvdata.out")).st_ino;

    const RunResult set = runSetter(first.path);
    EXPECT_EQ(set.out, setterTranscript(total == kept ? alreadyRight(kept) : changed(total, kept)))
        << c.name;
    EXPECT_EQ(set.err, "") << c.name;
    EXPECT_EQ(set.status, 0) << c.name;
    const std::vector<uint8_t> fixed = readFile(first.file("Qrvdata.out"));
    expectOnlyCountBytesDiffer(cleaned, fixed, c.name);
    EXPECT_EQ(readHeaderObjectCount(fixed.data(), static_cast<int32_t>(fixed.size())), kept)
        << c.name;
    EXPECT_EQ(statOf(first.file("Qrvdata.out")).st_ino, inode) << c.name << ": re-created";
    EXPECT_EQ(readFile(first.file("Qrvdata.sds")), db) << c.name;

    TempDir second;
    writeFile(second.file("Qrvdata.sds"), fixed);
    const RunResult again = runCleaner(second.path);
    EXPECT_EQ(again.out, transcript(cleanedTo(kept, kept))) << c.name;
    EXPECT_EQ(again.status, 0) << c.name;
    EXPECT_EQ(readFile(second.file("Qrvdata.out")), fixed) << c.name;
  }
}

// Small fixtures whose count is wrong: exactly bytes 4..7 change, to the
// count of "?AVt" prefixes, whatever the header held and whatever follows.
TEST(SetCount, FixesTheCountInPlace) {
  const std::vector<uint8_t> header = {1, 2, 3, 4, 0x00, 0x00, 0x00, 0x80};
  const std::string threeShips = "?AVtShip@@..?AVtShip@@..?AVtShip@@";
  const struct {
    const char* name;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    std::string body;
    std::vector<std::string> args;
  } kCases[] = {
      {"negative header, three objects",
       concat(header, threeShips),
       concat({1, 2, 3, 4, 3, 0, 0, 0}, threeShips),
       changed(-2147483647 - 1, 3),
       {}},
      {"count too high, a broken tag and a tag at the very end",
       concat({0xFF, 0, 0xFF, 0, 0x2C, 0x03, 0, 0}, "?AVt?AV?AVtX?AVt"),
       concat({0xFF, 0, 0xFF, 0, 3, 0, 0, 0}, "?AVt?AV?AVtX?AVt"),
       changed(812, 3),
       {}},
      {"header only, count 5",
       {9, 9, 9, 9, 5, 0, 0, 0},
       {9, 9, 9, 9, 0, 0, 0, 0},
       changed(5, 0),
       {}},
      {"arguments are ignored",
       concat(header, threeShips),
       concat({1, 2, 3, 4, 3, 0, 0, 0}, threeShips),
       changed(-2147483647 - 1, 3),
       {"--count", "7", "Qrvdata.sds"}},
  };
  const std::vector<uint8_t> database = concat({0, 0, 0, 0, 9, 0, 0, 0}, "?AVtShip@@");
  for (const auto& c : kCases) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.out"), c.before);
    writeFile(dir.file("Qrvdata.sds"), database);
    const ino_t inode = statOf(dir.file("Qrvdata.out")).st_ino;
    const RunResult run = runSetter(dir.path, {.args = c.args});
    EXPECT_EQ(run.out, setterTranscript(c.body)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.out")), c.after) << c.name;
    EXPECT_EQ(statOf(dir.file("Qrvdata.out")).st_ino, inode) << c.name << ": re-created";
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), database) << c.name;
    EXPECT_FALSE(fileExists(dir.file("7"))) << c.name;
  }
}

// A right count leaves the file alone: not written, not even opened for
// writing (a read-only file, run by a user who cannot write it, succeeds).
TEST(SetCount, RightCountLeavesTheFileUntouched) {
  const std::vector<uint8_t> right = concat({1, 2, 3, 4, 2, 0, 0, 0}, "?AVtShip@@?AVtNewsStory@@");
  const struct {
    const char* name;
    bool readOnlyAsNobody;
  } kCases[] = {{"writable", false}, {"read-only, run as another user", true}};
  for (const auto& c : kCases) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.out"), right);
    const timespec old[2] = {{1000000000, 111111111}, {1000000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("Qrvdata.out").c_str(), old, 0), 0);
    if (c.readOnlyAsNobody) {
      ASSERT_EQ(chmod(dir.file("Qrvdata.out").c_str(), 0444), 0);
      ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    }
    const RunResult run = runSetter(dir.path, {.args = {}, .asNobody = c.readOnlyAsNobody});
    EXPECT_EQ(run.out, setterTranscript(alreadyRight(2))) << c.name;
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.out")), right) << c.name;
    const struct stat after = statOf(dir.file("Qrvdata.out"));
    EXPECT_EQ(after.st_mtim.tv_sec, 1000000000) << c.name;
    EXPECT_EQ(after.st_mtim.tv_nsec, 123456789) << c.name;
  }
}

// Whatever Qrvdata.out stands for, Qrvdata.sds never changes, nothing
// blocks, and a refusal says why with its code.
TEST(SetCount, Refusals) {
  gen::DatabaseShape shape = gen::smallShape(11);
  shape.headerDelta = 1;  // a wrong count: writing it would change the file
  const std::vector<uint8_t> stale = gen::generateDatabase(shape);
  const std::string error1 = "Fatal:  Error (-1) encountered. Shutting down.\n";
  const std::string notAFile =
      "Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).\n"
      "        Nothing was changed.\n" +
      error1;
  const std::string isTheInput =
      "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), and the\n"
      "        database must never change. Nothing was changed; remove Qrvdata.out and\n"
      "        run qrvclean again.\n"
      "Fatal:  Error (-5) encountered. Shutting down.\n";
  const std::string missing =
      "Fatal:  Qrvdata.out is missing. Run qrvclean in this folder first.\n" + error1;
  const std::string tooShort =
      "Info:   Qrvdata.out read.\n"
      "Fatal:  Qrvdata.out is {n} bytes long, too short to hold the 8-byte header.\n"
      "        Nothing was changed.\n"
      "Fatal:  Error (-2) encountered. Shutting down.\n";
  const auto shortBy = [&](const char* n) {
    std::string s = tooShort;
    return s.replace(s.find("{n}"), 3, n);
  };
  const auto put = [](const std::vector<uint8_t>& bytes) {
    return [bytes](const TempDir& d) { writeFile(d.file("Qrvdata.out"), bytes); };
  };
  const auto symlinkTo = [](const char* target) {
    return [target](const TempDir& d) {
      ASSERT_EQ(symlink(target, d.file("Qrvdata.out").c_str()), 0);
    };
  };
  const RunOptions asNobody{.args = {}, .asNobody = true};

  const struct {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string body;
    int status;
    RunOptions options;
  } kCases[] = {
      {"missing", [](const TempDir&) {}, missing, 255, {}},
      {"a link to nothing", symlinkTo("nowhere"), missing, 255, {}},
      {"unreadable",
       [&](const TempDir& d) {
         put(stale)(d);
         ASSERT_EQ(chmod(d.file("Qrvdata.out").c_str(), 0222), 0);
         ASSERT_EQ(chmod(d.path.c_str(), 0777), 0);
       },
       "Fatal:  Couldn't read Qrvdata.out!\n" + error1, 255, asNobody},
      {"empty", put({}), shortBy("0"), 254, {}},
      {"7 bytes", put({1, 2, 3, 4, 5, 6, 7}), shortBy("7"), 254, {}},
      {"a folder",
       [](const TempDir& d) { ASSERT_EQ(mkdir(d.file("Qrvdata.out").c_str(), 0755), 0); },
       notAFile,
       255,
       {}},
      {"a pipe with no writer",
       [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("Qrvdata.out").c_str(), 0600), 0); },
       notAFile,
       255,
       {.args = {}, .timeoutMs = 20000}},
      {"a link to /dev/null", symlinkTo("/dev/null"), notAFile, 255, {}},
      {"a symbolic link to Qrvdata.sds", symlinkTo("Qrvdata.sds"), isTheInput, 251, {}},
      {"Qrvdata.sds a symbolic link to it",
       [](const TempDir& d) {
         ASSERT_EQ(rename(d.file("Qrvdata.sds").c_str(), d.file("Qrvdata.out").c_str()), 0);
         ASSERT_EQ(symlink("Qrvdata.out", d.file("Qrvdata.sds").c_str()), 0);
       },
       isTheInput,
       251,
       {}},
      {"a hard link to Qrvdata.sds",
       [](const TempDir& d) {
         ASSERT_EQ(link(d.file("Qrvdata.sds").c_str(), d.file("Qrvdata.out").c_str()), 0);
       },
       isTheInput,
       251,
       {}},
      {"read-only, run as another user",
       [&](const TempDir& d) {
         put(stale)(d);
         ASSERT_EQ(chmod(d.file("Qrvdata.out").c_str(), 0444), 0);
         ASSERT_EQ(chmod(d.path.c_str(), 0777), 0);
       },
       counted(objectsOf(shape) + 1, objectsOf(shape)) + "Info:   Writing " +
           std::to_string(objectsOf(shape)) +
           " into the header (hex pairs 5,6,7,8)...\n"
           "Fatal:  Couldn't open Qrvdata.out for writing! Nothing was changed.\n"
           "Fatal:  Error (-6) encountered. Shutting down.\n",
       250, asNobody},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), stale);
    c.prepare(dir);
    struct stat info {};
    const bool regular = stat(dir.file("Qrvdata.out").c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::vector<uint8_t> before =
        regular ? readFile(dir.file("Qrvdata.out")) : std::vector<uint8_t>{};
    const RunResult run = runSetter(dir.path, c.options);
    EXPECT_EQ(run.out, setterTranscript(c.body)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), stale) << c.name;
    if (regular) {
      EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << c.name;
    }
  }
}

}  // namespace
}  // namespace qrv::test
