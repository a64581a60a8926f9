// Runs the built program in scratch folders and compares its console output
// byte for byte, its exit status and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbgen/dbgen.h"
#include "oracle.h"
#include "process.h"
#include "transcripts.h"

namespace qrv::test {
namespace {

// The exit status is the low eight bits of the failure code, so 255 stands for -1. A run that
// loads nothing must not leave even an empty output behind.
TEST(EndToEnd, MissingInput) {
  TempDir dir;
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(kCannotLoad));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 255);
  EXPECT_FALSE(fileExists(dir.file("Qrvdata.out")));
}

TEST(EndToEnd, InputIsAFolder) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("Qrvdata.sds").c_str(), 0755), 0);
  // An old output stands here because loading comes before the output stage: a failed load must
  // leave these three bytes as they were.
  writeFile(dir.file("Qrvdata.out"), {1, 2, 3});
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(kCannotLoad));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(EndToEnd, CensusFailures) {
  // The first eight bytes are the header, and the census starts from tags alone: six of them
  // follow back to back, without terminators or record contents.
  std::vector<uint8_t> sixClasses(8, 0);
  for (std::string_view tag : {"?AVtMetaMapHex@@", "?AVtNewsStory@@", "?AVtServCharacter@@",
                               "?AVtShip@@", "?AVtPreparedMissions@@", "?AVtAuctionItem@@"}) {
    sixClasses.insert(sixClasses.end(), tag.begin(), tag.end());
  }
  gen::setHeaderCount(sixClasses, 6);
  gen::DatabaseShape oneShort = gen::workedExampleShape();
  // The delta is added to the true count. The worked example holds 812 objects; one auction item
  // fewer makes 811, and 811 + 1 puts 812 in the header. Without the delta the two counts would
  // agree and the census would pass.
  oneShort.headerDelta = 1;  // header says 812, the file holds 811 objects
  oneShort.auctionItems -= 1;
  // The count is bytes 4 to 7, lowest byte first and signed: 00 00 00 80 reads as 0x80000000,
  // which is -2147483648.
  const std::vector<uint8_t> negativeHeader = {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80};

  // Each status is the code in the last Fatal line modulo 256: -3 gives 253 and -4 gives 252. The
  // last two cases pass the census and stop in the sort, so their expected text is the passing
  // transcript cut just before its "Info:   Finished" line.
  const struct {
    const char* name;
    std::vector<uint8_t> db;
    std::string body;
    int status;
  } kCases[] = {
      {"header 812, 811 found", gen::generateDatabase(oneShort),
       std::string(kLoaded) +
           "Info:   Database object count: 812\n"
           "Info:   Now counting objects manually, to be sure value is correct...\n"
           "Info:   File object count: 811\n"
           "Fatal:  The number of objects found was 811, but\n"
           "        according to the database, there should be 812 objects.\n"
           "        The object count will have to be changed to 811 before the\n"
           "        database is useable.\n"
           "        (The object count is hex pairs 5,6,7,8 -- pairs read in reverse)\n"
           "\n"
           "Fatal:  Error (-3) encountered.  Shutting down.\n",
       253},
      {"negative header count", negativeHeader,
       std::string(kLoaded) +
           "Info:   Database object count: -2147483648\n"
           "Info:   Now counting objects manually, to be sure value is correct...\n"
           "Info:   File object count: 0\n"
           "Fatal:  The number of objects found was 0, but\n"
           "        according to the database, there should be -2147483648 objects.\n"
           "        The object count will have to be changed to 0 before the\n"
           "        database is useable.\n"
           "        (The object count is hex pairs 5,6,7,8 -- pairs read in reverse)\n"
           "\n"
           "Fatal:  Error (-3) encountered.  Shutting down.\n",
       253},
      {"only the six classes", sixClasses,
       censusPassed(6).substr(0, censusPassed(6).find("Info:   Finished")) +
           "Fatal:  -3 objects unaccounted for during sort process.\n"
           "        This should not have happened.  Please send me a copy of your database \n"
           "        so I can update the program.\n"
           "Fatal:  Error (-4) encountered.  Shutting down.\n",
       252},
      {"empty file",
       {},
       censusPassed(0).substr(0, censusPassed(0).find("Info:   Finished")) +
           "Fatal:  -3 objects unaccounted for during sort process.\n"
           "        This should not have happened.  Please send me a copy of your database \n"
           "        so I can update the program.\n"
           "Fatal:  Error (-4) encountered.  Shutting down.\n",
       252},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), c.db);
    // Two bytes no run would write: if a failing run replaced, emptied or removed the old output,
    // the comparison below would show it.
    writeFile(dir.file("Qrvdata.out"), {7, 7});
    const RunResult run = runCleaner(dir.path);
    EXPECT_EQ(run.out, transcript(c.body)) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{7, 7})) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), c.db) << c.name;
  }
}

TEST(EndToEnd, WorkedExample) {
  TempDir dir;
  const std::vector<uint8_t> db = gen::generateDatabase(gen::workedExampleShape());
  writeFile(dir.file("Qrvdata.sds"), db);
  const RunResult run = runCleaner(dir.path);
  // 812 objects go in and 790 are kept, so 22 are removed.
  EXPECT_EQ(run.out, transcript(cleanedTo(812, 790)));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  const std::vector<uint8_t> out = readFile(dir.file("Qrvdata.out"));
  EXPECT_EQ(out, oracle::filtered(db.data(), db.size()));
  // Equality with the oracle alone would also hold if both had kept every byte; a shorter output
  // shows that something was really removed.
  EXPECT_LT(out.size(), db.size());
  EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db);
}

TEST(EndToEnd, ArgumentsChangeNothing) {
  TempDir dir;
  writeFile(dir.file("Qrvdata.sds"), gen::generateDatabase(gen::workedExampleShape()));
  const std::string expected = transcript(cleanedTo(812, 790));
  // Only the first element spells out its type, since the type of the list is deduced from it; the
  // other braced lists convert to it. The last one is a single empty argument, not an empty list,
  // so args[0] below exists in each round.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-o", "other.out", "Qrvdata.sds"}, {""}}) {
    // The brackets make an empty argument visible in the trace: the last round reads "arguments
    // []".
    std::string line = "arguments";
    for (const std::string& a : args) line += " [" + a + "]";
    SCOPED_TRACE(line);
    // The three runs share one folder, so the second and third also replace the output of the run
    // before.
    const RunResult run = runCleaner(dir.path, {args});
    EXPECT_EQ(run.out, expected) << args[0];
    EXPECT_EQ(run.status, 0);
    // Neither "-o" nor the name after it may redirect the output.
    EXPECT_FALSE(fileExists(dir.file("other.out")));
  }
}

TEST(EndToEnd, NothingRemovedCopiesTheInputAndEmptiesAnOldOutput) {
  gen::DatabaseShape shape = gen::workedExampleShape();
  // With these three kinds of record at zero nothing is left to remove. They made up the 22
  // objects the worked example loses, so 22 more auction items bring the total back to 812.
  shape.shortCharacters = 0;
  shape.shipsOfShort = 0;
  shape.shipsOfMissing = 0;
  shape.auctionItems += 22;
  TempDir dir;
  const std::vector<uint8_t> db = gen::generateDatabase(shape);
  writeFile(dir.file("Qrvdata.sds"), db);
  // The old output is 100 bytes longer than the new one. Written over in place without being cut,
  // it would keep a tail of 0x55 and fail the last comparison.
  writeFile(dir.file("Qrvdata.out"), std::vector<uint8_t>(db.size() + 100, 0x55));
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(cleanedTo(812, 812)));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), db);
}

// A link under the output's name is replaced by the new file: whatever it
// led to is never written.
TEST(EndToEnd, OutputLinkedToAFileElsewhereIsReplacedNotWrittenThrough) {
  TempDir dir;
  TempDir elsewhere;
  const std::vector<uint8_t> db = gen::generateDatabase(gen::workedExampleShape());
  writeFile(dir.file("Qrvdata.sds"), db);
  // The target is a regular file other than the input. A link to the input itself, or to a device,
  // is refused instead, which the fault tests cover.
  writeFile(elsewhere.file("target"), {1, 2, 3});
  ASSERT_EQ(symlink(elsewhere.file("target").c_str(), dir.file("Qrvdata.out").c_str()), 0);
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(cleanedTo(812, 790)));
  EXPECT_EQ(run.status, 0);
  struct stat info {};
  // lstat looks at the name itself. stat would follow a surviving link to its regular target, and
  // the check below would pass wrongly.
  ASSERT_EQ(lstat(dir.file("Qrvdata.out").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), oracle::filtered(db.data(), db.size()));
  EXPECT_EQ(readFile(elsewhere.file("target")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db);
}

}  // namespace
}  // namespace qrv::test
