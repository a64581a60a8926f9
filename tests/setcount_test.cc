// qrvsetcount end to end: its exact transcript, its exit status, and what it
// leaves in Qrvdata.out and Qrvdata.sds. It writes a count only into the
// exact clean of the Qrvdata.sds beside it.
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

// Written out here, not taken from the program, so that a changed text fails.
std::string setterTranscript(const std::string& body) {
  // The body must end with its own newline: the "\n" added after it then makes the blank line
  // above the prompt. Tests compare the whole output with this text, so one extra or absent line
  // fails them, and nothing may follow the prompt.
  return "========================================================================\n"
         "qrvsetcount\n"
         "                      Database Object Count Setter\n"
         "Checks Qrvdata.out against Qrvdata.sds and sets its header object count.\n"
         "========================================================================\n"
         "\n" +
         body + "\nPress any key to exit...";
}

// Ends both successful transcripts, the one where the count is written and the one where it was
// already right, so the user is sent on to the same next step either way.
constexpr char kDone[] =
    "Info:   Done!\n"
    "        Next, run qrvreplace in this folder: it backs up Qrvdata.sds and the\n"
    "        autosave, then puts Qrvdata.out in their place. Only if your server's\n"
    "        folders are laid out otherwise, do that by hand: see \"By hand\" in the\n"
    "        guide, README.txt.\n";

// The first of a chain of builders: checked, certified, then changed or alreadyRight each put the
// next stage's lines after the earlier ones. A refusal is expected as the stage the run had
// reached plus its error, so these texts also pin down the order of the program's checks.
std::string inputRead(int32_t header, int32_t found) {
  return "Info:   Qrvdata.sds read.\n"
         "Info:   Database object count: " +
         std::to_string(header) +
         "\n"
         "Info:   File object count: " +
         std::to_string(found) + "\n";
}

// One total serves for both counts, because a run gets this far only when the header of
// Qrvdata.sds agrees with the objects found in it.
std::string checked(int32_t total) {
  return inputRead(total, total) +
         "Info:   Cleaning it again in memory, to check Qrvdata.out against it...\n";
}

// Here count is the number of objects in Qrvdata.out and header is what that file still claims.
// Straight after a clean that dropped objects the two differ: the header keeps the total of
// Qrvdata.sds until qrvsetcount writes the kept number.
std::string certified(int32_t total, int32_t count, int32_t header) {
  return checked(total) + "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with " +
         std::to_string(count) + " objects; its header\n        says " + std::to_string(header) +
         ".\n";
}

// Mind the order: certified takes the true count first and the header's second, so to goes before
// from there, while this function takes them the other way round.
std::string changed(int32_t total, int32_t from, int32_t to) {
  return certified(total, to, from) + "Info:   Writing " + std::to_string(to) +
         " into the header (hex pairs 5,6,7,8)...\n"
         "Info:   Object count changed from " +
         std::to_string(from) + " to " + std::to_string(to) + ".\n" + kDone;
}

// The same count is passed twice, as the objects present and as the header's claim. The total may
// still be larger, since Qrvdata.sds keeps the objects the clean dropped.
std::string alreadyRight(int32_t total, int32_t count) {
  return certified(total, count, count) +
         "Info:   The header already holds the right count. Nothing was changed.\n" + kDone;
}

// The objects a shape's database holds, and those a clean keeps: short
// characters and the ships of short or missing owners leave.
int32_t objectsOf(const gen::DatabaseShape& s) {
  // A kind of object added to the generated databases must be added to this sum too, or the
  // expected transcripts go wrong. The shape's headerDelta is left out on purpose: it alters what
  // the header claims, not how many objects there are.
  return s.keptCharacters + s.shortCharacters + s.shipsOfKept + s.shipsOfShort + s.shipsOfMissing +
         s.metaMapHexes + s.newsStories + s.preparedMissions + s.auctionItems + s.furtherObjects;
}
int32_t keptObjectsOf(const gen::DatabaseShape& s) {
  // Only these three kinds leave. Setting all three to zero makes this equal to objectsOf, which
  // is how a test gets a database whose count is right straight after the clean.
  return objectsOf(s) - s.shortCharacters - s.shipsOfShort - s.shipsOfMissing;
}

// Uses EXPECT because an ASSERT cannot return from a function with a result. If stat fails, the
// test is marked failed and the zeroed time is returned.
struct timespec mtimeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mtim;
}

// Every byte but the count's equal, and the same length.
void expectOnlyCountBytesDiffer(const std::vector<uint8_t>& before,
                                const std::vector<uint8_t>& after, const char* name) {
  // The loop below indexes both files by the length of the first, so unequal lengths must stop
  // here. The ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(after.size(), before.size()) << name;
  for (size_t i = 0; i < before.size(); ++i) {
    // Bytes 4 to 7 counted from 0 are the count, the same four that the program's messages call
    // hex pairs 5,6,7,8, counted from 1.
    if (i < 4 || i > 7) {
      EXPECT_EQ(after[i], before[i]) << name << " byte " << i;
    }
  }
}

// The two-step flow: the cleaner's output, given its count by qrvsetcount,
// passes a second clean's count check; a second qrvsetcount finds it right
// and leaves it alone.
TEST(SetCount, CleanThenSetCountThenCleanAgain) {
  const gen::DatabaseShape example = gen::workedExampleShape();
  // With the three leaving kinds at zero, total equals kept, so the first qrvsetcount run is
  // already expected to find the count right and change nothing.
  gen::DatabaseShape nothingLeaves = example;
  nothingLeaves.shortCharacters = 0;
  nothingLeaves.shipsOfShort = 0;
  nothingLeaves.shipsOfMissing = 0;
  // Ships of missing owners are the one leaving kind not set to zero here, so the difference
  // between total and kept comes from them alone.
  gen::DatabaseShape onlyShipsLeave = gen::smallShape(5);
  onlyShipsLeave.shortCharacters = 0;
  onlyShipsLeave.shipsOfShort = 0;

  const struct {
    const char* name;
    gen::DatabaseShape shape;
    std::vector<std::string> args;
  } kCases[] = {
      {"worked example", example, {}},
      {"small", gen::smallShape(3), {}},
      {"only ships of missing owners leave", onlyShipsLeave, {}},
      {"nothing leaves", nothingLeaves, {}},
      {"arguments are ignored", gen::smallShape(6), {"--count", "7", "Qrvdata.sds"}},
  };
  // Each case takes one database through clean, set, set again, and a clean of the result in a
  // second folder. Every step uses the files the one before it left, so their order matters.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const int32_t total = objectsOf(c.shape);
    const int32_t kept = keptObjectsOf(c.shape);
    TempDir first;
    const std::vector<uint8_t> db = gen::generateDatabase(c.shape);
    writeFile(first.file("Qrvdata.sds"), db);
    const RunResult clean = runCleaner(first.path);
    // An ASSERT, since the rest of the case works on the Qrvdata.out made here. Its failure ends
    // the whole test, later cases included.
    ASSERT_EQ(clean.out, transcript(cleanedTo(total, kept))) << c.name;
    const std::vector<uint8_t> cleaned = readFile(first.file("Qrvdata.out"));

    const RunResult set = runSetter(first.path, {.args = c.args});
    // The cleaner copies the old header count, so a count has to be written only if something
    // left. When total equals kept, the "already holds the right count" text is expected instead.
    EXPECT_EQ(set.out, setterTranscript(total == kept ? alreadyRight(total, kept)
                                                      : changed(total, total, kept)))
        << c.name;
    EXPECT_EQ(set.err, "") << c.name;
    EXPECT_EQ(set.status, 0) << c.name;
    const std::vector<uint8_t> fixed = readFile(first.file("Qrvdata.out"));
    expectOnlyCountBytesDiffer(cleaned, fixed, c.name);
    // The comparison above skips the count's bytes, so this check is what proves that the right
    // number was written into them.
    EXPECT_EQ(readHeaderObjectCount(fixed.data(), static_cast<int32_t>(fixed.size())), kept)
        << c.name;
    EXPECT_EQ(readFile(first.file("Qrvdata.sds")), db) << c.name;
    EXPECT_FALSE(fileExists(first.file("Qrvdata.out.tmp"))) << c.name;
    // One case passes "7" as an argument; a file of that name would show that an argument had been
    // taken for an output path.
    EXPECT_FALSE(fileExists(first.file("7"))) << c.name;

    // Taken between the two runs: equal bytes alone would not reveal a file rewritten with the
    // same content, but a changed write time does, hence the comparison down to nanoseconds.
    const timespec before = mtimeOf(first.file("Qrvdata.out"));
    const RunResult again = runSetter(first.path);
    // The total is still that of Qrvdata.sds, which no run changes; only the header of Qrvdata.out
    // now says kept.
    EXPECT_EQ(again.out, setterTranscript(alreadyRight(total, kept))) << c.name;
    EXPECT_EQ(again.status, 0) << c.name;
    EXPECT_EQ(readFile(first.file("Qrvdata.out")), fixed) << c.name;
    const timespec after = mtimeOf(first.file("Qrvdata.out"));
    EXPECT_EQ(after.tv_sec, before.tv_sec) << c.name;
    EXPECT_EQ(after.tv_nsec, before.tv_nsec) << c.name;

    TempDir second;
    // The finished output becomes the input of a new folder. Its header and its objects now agree,
    // so the cleaner accepts it, drops nothing, and must give back the same bytes.
    writeFile(second.file("Qrvdata.sds"), fixed);
    const RunResult cleanAgain = runCleaner(second.path);
    EXPECT_EQ(cleanAgain.out, transcript(cleanedTo(kept, kept))) << c.name;
    EXPECT_EQ(cleanAgain.status, 0) << c.name;
    EXPECT_EQ(readFile(second.file("Qrvdata.out")), fixed) << c.name;
  }
}

// A right count leaves the file alone: not even opened for writing, so a
// read-only file in a folder its user cannot write succeeds.
TEST(SetCount, RightCountInAReadOnlyFolderLeavesTheFileUntouched) {
  TempDir dir;
  const gen::DatabaseShape shape = gen::smallShape(8);
  writeFile(dir.file("Qrvdata.sds"), gen::generateDatabase(shape));
  ASSERT_EQ(runCleaner(dir.path).status, 0);
  // This first run writes the count while the folder is still writable, so that the run under test
  // below has nothing left to write.
  ASSERT_EQ(runSetter(dir.path).status, 0);
  const std::vector<uint8_t> right = readFile(dir.file("Qrvdata.out"));
  ASSERT_EQ(chmod(dir.file("Qrvdata.out").c_str(), 0444), 0);
  // Mode 0555 still lets names be looked up and files be read, but no Qrvdata.out.tmp can be
  // created, so an attempt to write a new file would show up as an error.
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  // Permission bits do not hold root back, so the modes set above would prove nothing if the tests
  // ran as root; asNobody is there for that.
  const RunResult run = runSetter(dir.path, {.args = {}, .asNobody = true});
  EXPECT_EQ(run.out, setterTranscript(alreadyRight(objectsOf(shape), keptObjectsOf(shape))));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), right);
}

// The first position, the count's bytes aside, at which two files differ.
int32_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // If one file is the beginning of the other, the result is the shorter length. Bytes 4 to 7 are
  // passed over because a differing count alone does not make Qrvdata.out another database's
  // clean.
  size_t i = 0;
  while (i < a.size() && i < b.size() && (a[i] == b[i] || (i >= 4 && i < 8))) ++i;
  return static_cast<int32_t>(i);
}

// Whatever Qrvdata.out and Qrvdata.sds are, Qrvdata.sds never changes,
// nothing blocks, nothing is left half written, and a refusal says why with
// its code. A count is written only into the exact clean of Qrvdata.sds.
TEST(SetCount, Refusals) {
  const gen::DatabaseShape shape = gen::smallShape(11);
  const std::vector<uint8_t> db = gen::generateDatabase(shape);
  const int32_t total = objectsOf(shape);
  const int32_t kept = keptObjectsOf(shape);
  // The clean, as qrvclean leaves it.
  std::vector<uint8_t> clean;
  {
    TempDir d;
    writeFile(d.file("Qrvdata.sds"), db);
    EXPECT_EQ(runCleaner(d.path).status, 0);
    // This copy has not been through qrvsetcount, so its header still says total while it holds
    // kept objects. Cases that get as far as writing therefore expect certified(total, kept,
    // total).
    clean = readFile(d.file("Qrvdata.out"));
  }
  // Last month's clean: another database of the same kind.
  std::vector<uint8_t> stale;
  {
    TempDir d;
    writeFile(d.file("Qrvdata.sds"), gen::generateDatabase(gen::smallShape(12)));
    EXPECT_EQ(runCleaner(d.path).status, 0);
    stale = readFile(d.file("Qrvdata.out"));
  }
  std::vector<uint8_t> changedByte = clean;
  // The middle of the file lies well past the count in bytes 4 to 7, so the flipped bit is not
  // excused, and the reported position must be exactly clean.size() / 2.
  changedByte[clean.size() / 2] ^= 1;
  std::vector<uint8_t> longer = clean;
  longer.push_back(0);
  // Matches the clean up to its own end, so length is all that can be wrong with it. The stale
  // clean and the text file differ earlier, and are expected to be refused for the differing byte
  // instead.
  const std::vector<uint8_t> cut(clean.begin(), clean.begin() + clean.size() / 2);
  const std::string text = "Qrvdata.out\r\nThis is no database.\r\n";
  const std::vector<uint8_t> textFile(text.begin(), text.end());
  gen::DatabaseShape badCount = shape;
  // Only the header's claim moves: the file still holds total objects and the header says total +
  // 1, the two numbers its transcript expects.
  badCount.headerDelta = 1;
  gen::DatabaseShape unaccounted = shape;
  // The expected text counts total + 1 objects with one of them unaccounted for, which relies on
  // smallShape(11) having three further objects. If that number changes, this 4 must change with
  // it.
  unaccounted.furtherObjects = 4;
  // "?AV" in bytes 1 to 3: 127 objects, 116 of them kept, so that a count
  // of 116 (0x74, "t") makes a tag with them and becomes 117, and 117 is 116.
  gen::DatabaseShape defaults;
  defaults.auctionItems = 3;
  std::vector<uint8_t> questionHeader = gen::generateDatabase(defaults);
  // The count's lowest byte comes first, right after these three. Writing 116 gives "?AVt", one
  // more tag, so 117 objects; writing 117 (0x75, "u") gives "?AVu", no tag, so 116 again. Neither
  // agrees with itself.
  std::copy_n("?AV", 3, questionHeader.begin() + 1);
  // "?A" in bytes 2 and 3, and 0x7456 objects kept ("Vt" in the count's low
  // bytes): that count makes a tag with them, and the next one does not.
  gen::DatabaseShape manyShips = defaults;
  // Each ship of a kept character adds one kept object, so adding the shortfall lands exactly on
  // 0x7456, or 29782: from 116 that is 29666 more ships. Its low bytes are 0x56 "V" and then 0x74
  // "t", which complete "?AVt".
  manyShips.shipsOfKept += 0x7456 - keptObjectsOf(defaults);
  manyShips.shipMin = manyShips.shipMax = 64;
  std::vector<uint8_t> questionAHeader = gen::generateDatabase(manyShips);
  std::copy_n("?A", 2, questionAHeader.begin() + 2);

  // The exit status is the error code as an unsigned byte, so -1 is seen as 255, -2 as 254, and so
  // on down to -7 as 249. The code in a case's text and its status must be changed together.
  const std::string error1 = "Fatal:  Error (-1) encountered. Shutting down.\n";
  const std::string notTheClean = "Fatal:  Error (-2) encountered. Shutting down.\n";
  // No input lines come before this text, nor before the two that follow: what Qrvdata.out is gets
  // settled before anything is reported about Qrvdata.sds.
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
  // The position is worked out from the test's own copies of the two files, so the program's
  // answer is checked against a separate calculation.
  const auto differsAt = [&](const std::vector<uint8_t>& out) {
    return checked(total) +
           "Fatal:  Qrvdata.out is not the cleaned Qrvdata.sds: the two differ at byte\n"
           "        " +
           std::to_string(firstDifference(out, clean)) +
           " (counted from 0). It was made from another database, or has\n"
           "        been changed since. Nothing was changed; run qrvclean again.\n" +
           notTheClean;
  };
  const auto shorter = [&](size_t n) {
    return checked(total) +
           "Fatal:  Qrvdata.out is too short to be the cleaned Qrvdata.sds: it has\n"
           "        " +
           std::to_string(n) + " bytes, where the cleaned database has " +
           std::to_string(clean.size()) +
           ". It was cut\n"
           "        short, or made from another database. Nothing was changed; run qrvclean\n"
           "        again.\n" +
           notTheClean;
  };
  const auto put = [](const std::vector<uint8_t>& bytes) {
    // The bytes are captured by copy because the prepared step runs later, in the loop, when a
    // temporary argument such as the one in put({}) is long gone.
    return [bytes](const TempDir& d) { writeFile(d.file("Qrvdata.out"), bytes); };
  };
  const auto putInput = [](const std::vector<uint8_t>& input, const std::vector<uint8_t>& out) {
    return [input, out](const TempDir& d) {
      // Replaces the database that the loop has already written, so the case can pair any input
      // with any output.
      writeFile(d.file("Qrvdata.sds"), input);
      writeFile(d.file("Qrvdata.out"), out);
    };
  };
  const auto symlinkTo = [](const char* target) {
    return [target](const TempDir& d) {
      // A relative target is resolved from the link's own folder, so "Qrvdata.sds" means the
      // database beside it and "nowhere" a name that does not exist.
      ASSERT_EQ(symlink(target, d.file("Qrvdata.out").c_str()), 0);
    };
  };
  const RunOptions asNobody{.args = {}, .asNobody = true};
  const std::string notWrittenOther =
      "Fatal:  Couldn't write the new Qrvdata.out! It is left as it was, without its\n"
      "        count. Mend what the line above says, then run qrvsetcount again.\n";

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
         put(clean)(d);
         // Mode 0222 forbids reading but not writing, so the failure expected is that of opening
         // the file to read. The folder is opened to everyone on the next line, so that the folder
         // cannot be the cause.
         ASSERT_EQ(chmod(d.file("Qrvdata.out").c_str(), 0222), 0);
         ASSERT_EQ(chmod(d.path.c_str(), 0777), 0);
       },
       checked(total) + "Fatal:  Couldn't open Qrvdata.out: Permission denied.\n" +
           "Fatal:  Couldn't read Qrvdata.out! Nothing was changed.\n" + error1,
       255, asNobody},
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
         // The real database ends up under the name Qrvdata.out, with Qrvdata.sds a link to it.
         // Writing a count into the output would then change the database, just as with the link
         // the other way round.
         ASSERT_EQ(rename(d.file("Qrvdata.sds").c_str(), d.file("Qrvdata.out").c_str()), 0);
         ASSERT_EQ(symlink("Qrvdata.out", d.file("Qrvdata.sds").c_str()), 0);
       },
       isTheInput,
       251,
       {}},
      {"a hard link to Qrvdata.sds",
       [](const TempDir& d) {
         // With a hard link neither name is marked as a link; both are simply the same file, so
         // looking for symbolic links would not reveal it.
         ASSERT_EQ(link(d.file("Qrvdata.sds").c_str(), d.file("Qrvdata.out").c_str()), 0);
       },
       isTheInput,
       251,
       {}},
      {"cut short", put(cut), shorter(cut.size()), 254, {}},
      {"empty", put({}), shorter(0), 254, {}},
      {"one byte longer",
       put(longer),
       checked(total) +
           "Fatal:  Qrvdata.out is too long to be the cleaned Qrvdata.sds, which has\n"
           "        " +
           std::to_string(clean.size()) +
           " bytes: it was made from another database. Nothing was\n"
           "        changed; run qrvclean again.\n" +
           notTheClean,
       254,
       {}},
      {"one byte changed", put(changedByte), differsAt(changedByte), 254, {}},
      {"last month's clean", put(stale), differsAt(stale), 254, {}},
      {"a text file", put(textFile), differsAt(textFile), 254, {}},
      {"Qrvdata.sds missing",
       [&](const TempDir& d) {
         put(clean)(d);
         // The output is an exact clean, yet it must be refused: with no database to compare it
         // with, nothing can show that it is one.
         ASSERT_EQ(unlink(d.file("Qrvdata.sds").c_str()), 0);
       },
       "Fatal:  Couldn't read Qrvdata.sds! Qrvdata.out can only be checked against it.\n"
       "        Nothing was changed.\n"
       "Fatal:  Error (-3) encountered. Shutting down.\n",
       253,
       {}},
      {"Qrvdata.sds fails its count check, an old clean beside it",
       putInput(gen::generateDatabase(badCount), clean),
       inputRead(total + 1, total) + "Fatal:  Qrvdata.sds cannot be cleaned: it holds " +
           std::to_string(total) + " objects, but its header\n        says " +
           std::to_string(total + 1) +
           ", so qrvclean would refuse it, and Qrvdata.out is not made\n"
           "        from it. Nothing was changed.\n"
           "Fatal:  Error (-4) encountered. Shutting down.\n",
       252,
       {}},
      {"Qrvdata.sds has objects unaccounted for",
       putInput(gen::generateDatabase(unaccounted), clean),
       inputRead(total + 1, total + 1) +
           "Fatal:  Qrvdata.sds cannot be cleaned: 1 of its objects are of kinds\n"
           "        that qrvclean does not know, so it would refuse it, and Qrvdata.out is not\n"
           "        made from it. Nothing was changed.\n"
           "Fatal:  Error (-4) encountered. Shutting down.\n",
       252,
       {}},
      {"no count agrees with itself, \"?AV\" before the count",
       [&](const TempDir& d) {
         writeFile(d.file("Qrvdata.sds"), questionHeader);
         // The cleaner must accept this database and make the output from it. The output is then
         // the exact clean, and the impossible count is the one reason left for a refusal.
         ASSERT_EQ(runCleaner(d.path).status, 0);
       },
       checked(127) +
           "Fatal:  No object count can be right in this header: hex pairs 2,3,4 are \"?AV\", and\n"
           "        the right count would have \"t\" in hex pair 5: written there, it would\n"
           "        change the number of objects, and any other count is wrong.\n"
           "        Nothing was changed.\n"
           "Fatal:  Error (-7) encountered. Shutting down.\n",
       249,
       {}},
      {"no count agrees with itself, \"?A\" before the count",
       [&](const TempDir& d) {
         writeFile(d.file("Qrvdata.sds"), questionAHeader);
         ASSERT_EQ(runCleaner(d.path).status, 0);
       },
       checked(objectsOf(manyShips)) +
           "Fatal:  No object count can be right in this header: hex pairs 3,4 are \"?A\", and\n"
           "        the right count would have \"Vt\" in hex pairs 5,6: written there, it would\n"
           "        change the number of objects, and any other count is wrong.\n"
           "        Nothing was changed.\n"
           "Fatal:  Error (-7) encountered. Shutting down.\n",
       249,
       {}},
      {"a folder it may not write",
       [&](const TempDir& d) {
         put(clean)(d);
         // Qrvdata.out can still be read and checked, so the run gets as far as announcing the
         // write and fails only on creating the new file beside it.
         ASSERT_EQ(chmod(d.path.c_str(), 0555), 0);
       },
       certified(total, kept, total) + "Info:   Writing " + std::to_string(kept) +
           " into the header (hex pairs 5,6,7,8)...\n"
           "Fatal:  Couldn't create Qrvdata.out.tmp: Permission denied.\n" +
           notWrittenOther + "Fatal:  Error (-6) encountered. Shutting down.\n",
       250, asNobody},
      // Killed by the signal where it is not ignored.
      {"a file-size limit below the output",
       put(clean),
       certified(total, kept, total) + "Info:   Writing " + std::to_string(kept) +
           " into the header (hex pairs 5,6,7,8)...\n"
           "Fatal:  Couldn't write Qrvdata.out.tmp: File too large.\n" +
           notWrittenOther + "Fatal:  Error (-6) encountered. Shutting down.\n",
       250,
       {.args = {}, .fileSizeLimit = 5}},
      // Room is asked for only when room is what it lacked.
      {"a full disk",
       put(clean),
       certified(total, kept, total) + "Info:   Writing " + std::to_string(kept) +
           " into the header (hex pairs 5,6,7,8)...\n"
           "Fatal:  Couldn't write Qrvdata.out.tmp: No space left on device.\n"
           "Fatal:  Couldn't write the new Qrvdata.out! It is left as it was, without its\n"
           "        count; make room on the disk and run qrvsetcount again.\n"
           "Fatal:  Error (-6) encountered. Shutting down.\n",
       250,
       {.args = {}, .seams = {{"QRV_FAIL_WRITE", "ENOSPC"}}}},
      // Opened, but what it is cannot be had: not called a file of another
      // kind.
      {"Qrvdata.out that cannot be looked at once open",
       put(clean),
       checked(total) + "Fatal:  Couldn't look at Qrvdata.out: Input/output error.\n"
                        "Fatal:  Couldn't read Qrvdata.out! Nothing was changed.\n"
                        "Fatal:  Error (-1) encountered. Shutting down.\n",
       255,
       {.args = {}, .seams = {{"QRV_FAIL_CALL", "fstat-out"}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db);
    // Runs after the database is in place, so a case may replace, rename or remove it. The state
    // compared later is read after this step, not before it.
    c.prepare(dir);
    struct stat info {};
    const bool inputThere = stat(dir.file("Qrvdata.sds").c_str(), &info) == 0;
    const std::vector<uint8_t> input = inputThere ? readFile(dir.file("Qrvdata.sds")) : db;
    // stat follows links, so a link to Qrvdata.sds counts as regular and its content is compared
    // too. A pipe must not be read here: with no writer, opening it would block the test itself.
    const bool regular = stat(dir.file("Qrvdata.out").c_str(), &info) == 0 && S_ISREG(info.st_mode);
    const std::vector<uint8_t> before =
        regular ? readFile(dir.file("Qrvdata.out")) : std::vector<uint8_t>{};
    const RunResult run = runSetter(dir.path, c.options);
    // The whole transcript is compared, not just the error line, so a refusal at the wrong stage
    // fails even if its message is right.
    EXPECT_EQ(run.out, setterTranscript(c.body)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    if (inputThere) {
      EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), input) << c.name;
    }
    if (regular) {
      EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << c.name;
    }
    // This matters most for the full disk and the file-size limit, where the new file was created
    // before the write failed: the program has to remove it again.
    EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp"))) << c.name;
  }
}

}  // namespace
}  // namespace qrv::test
