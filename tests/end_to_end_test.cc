// Runs the built program in scratch folders and compares its console output
// byte for byte, its exit status and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"

namespace qrv::test {
namespace {

const char kLoaded[] =
    "Info:   Database opened.\n"
    "Info:   Reading database into the buffer...\n";

std::string censusPassed(int32_t count) {
  const std::string n = std::to_string(count);
  return std::string(kLoaded) + "Info:   Database object count: " + n +
         "\n"
         "Info:   Now counting objects manually, to be sure value is correct...\n"
         "Info:   File object count: " +
         n +
         "\n"
         "Info:   Objects found match the database object count.\n"
         "Info:   Sorting objects, this may take a few minutes.\n"
         "        Please wait.\n"
         "Info:   Finished object sorting.\n";
}

std::string cleanedTo(int32_t count, int32_t newCount) {
  return censusPassed(count) +
         "Info:   Database clean is in progress...\n"
         "        This may take a few minutes, please wait...\n"
         "Info:   Getting new object count...\n"
         "Info:   New object count is: " +
         std::to_string(newCount) +
         "\n"
         "Info:   Done!\n"
         "        You must edit the database object count manually.\n"
         "        (The object count is hex pairs 5,6,7,8 -- pairs read in reverse)\n"
         "\n"
         "        The filtered database is named Qrvdata.out and must be copied to your\n"
         "        ..\\saves\\Auto Save\\ directory as well.  Backup your old database and\n"
         "        rename the new database to Qrvdata.sds, and start up your server.\n";
}

const char kCannotLoad[] =
    "Fatal:  Couldn't open file!\n"
    "Fatal:  Error (-1) encountered. Shutting down.\n";

const char kCannotReadBack[] =
    "Info:   Database clean is in progress...\n"
    "        This may take a few minutes, please wait...\n"
    "Fatal:  Couldn't open file!\n"
    "Fatal:  Error (-6) encountered. Shutting down.\n";

// The worked example: 812 objects, of which 10 short characters and the 12
// ships that no kept character owns leave.
gen::DatabaseSpec workedExample() {
  gen::DatabaseSpec spec;
  spec.seed = 812;
  spec.keptCharacters = 190;
  spec.shortCharacters = 10;
  spec.shipsOfKept = 288;
  spec.shipsOfShort = 5;
  spec.shipsOfMissing = 7;
  spec.metaMapHexes = 100;
  spec.newsStories = 100;
  spec.preparedMissions = 59;
  spec.auctionItems = 50;
  return spec;
}

// What the output must be, worked out independently of the program: the
// generator writes its records one after another from byte 8, so walk them
// by their length fields and apply the two rules.
std::vector<uint8_t> expectedOutput(const std::vector<uint8_t>& db) {
  struct Record {
    size_t offset, length;
    bool character, ship;
    std::string key;
  };
  std::vector<Record> records;
  for (size_t r = 8; r < db.size();) {
    const size_t length = (db[r] | db[r + 1] << 8 | db[r + 2] << 16 | size_t{db[r + 3]} << 24) + 8;
    const std::string tag(db.begin() + static_cast<long>(r) + 13, db.begin() + static_cast<long>(r) + 32);
    Record rec{r, length, tag == "?AVtServCharacter@@", tag.rfind("?AVtShip@@", 0) == 0, ""};
    const size_t keyAt = rec.character ? 38 : 42;
    if (rec.character || rec.ship) rec.key.assign(db.begin() + static_cast<long>(r + keyAt), db.begin() + static_cast<long>(r + keyAt + 6));
    records.push_back(rec);
    r += length;
  }
  std::vector<bool> removed(records.size(), false);
  std::vector<std::string> keptKeys;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].character) continue;
    removed[i] = records[i].length < 219;
    if (!removed[i]) keptKeys.push_back(records[i].key);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].ship) continue;
    removed[i] = std::find(keptKeys.begin(), keptKeys.end(), records[i].key) == keptKeys.end();
  }
  std::vector<uint8_t> out(db.begin(), db.begin() + 8);
  for (size_t i = 0; i < records.size(); ++i) {
    if (removed[i]) continue;
    out.insert(out.end(), db.begin() + static_cast<long>(records[i].offset),
               db.begin() + static_cast<long>(records[i].offset + records[i].length));
  }
  return out;
}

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
  writeFile(dir.file("Qrvdata.out"), {1, 2, 3});
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(kCannotLoad));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(EndToEnd, CensusFailures) {
  std::vector<uint8_t> sixClasses(8, 0);
  for (std::string_view tag : {"?AVtMetaMapHex@@", "?AVtNewsStory@@", "?AVtServCharacter@@",
                               "?AVtShip@@", "?AVtPreparedMissions@@", "?AVtAuctionItem@@"}) {
    sixClasses.insert(sixClasses.end(), tag.begin(), tag.end());
  }
  gen::setHeaderCount(sixClasses, 6);
  gen::DatabaseSpec oneShort = workedExample();
  oneShort.headerDelta = 1;  // header says 812, the file holds 811 objects
  oneShort.auctionItems -= 1;
  const std::vector<uint8_t> negativeHeader = {0, 0, 0, 0, 0x00, 0x00, 0x00, 0x80};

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
      {"empty file", {},
       censusPassed(0).substr(0, censusPassed(0).find("Info:   Finished")) +
           "Fatal:  -3 objects unaccounted for during sort process.\n"
           "        This should not have happened.  Please send me a copy of your database \n"
           "        so I can update the program.\n"
           "Fatal:  Error (-4) encountered.  Shutting down.\n",
       252},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), c.db);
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
  const std::vector<uint8_t> db = gen::generateDatabase(workedExample());
  writeFile(dir.file("Qrvdata.sds"), db);
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(cleanedTo(812, 790)));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  const std::vector<uint8_t> out = readFile(dir.file("Qrvdata.out"));
  EXPECT_EQ(out, expectedOutput(db));
  EXPECT_LT(out.size(), db.size());
  EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db);
}

TEST(EndToEnd, ArgumentsChangeNothing) {
  TempDir dir;
  writeFile(dir.file("Qrvdata.sds"), gen::generateDatabase(workedExample()));
  const std::string expected = transcript(cleanedTo(812, 790));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-o", "other.out", "Qrvdata.sds"}, {""}}) {
    const RunResult run = runCleaner(dir.path, args);
    EXPECT_EQ(run.out, expected) << args[0];
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(fileExists(dir.file("other.out")));
  }
}

TEST(EndToEnd, NothingRemovedCopiesTheInputAndEmptiesAnOldOutput) {
  gen::DatabaseSpec spec = workedExample();
  spec.shortCharacters = 0;
  spec.shipsOfShort = 0;
  spec.shipsOfMissing = 0;
  spec.auctionItems += 22;
  TempDir dir;
  const std::vector<uint8_t> db = gen::generateDatabase(spec);
  writeFile(dir.file("Qrvdata.sds"), db);
  writeFile(dir.file("Qrvdata.out"), std::vector<uint8_t>(db.size() + 100, 0x55));
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(cleanedTo(812, 812)));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), db);
}

TEST(EndToEnd, OutputThatCannotBeWrittenIsNeverReportedGood) {
  const std::vector<uint8_t> db = gen::generateDatabase(workedExample());
  const struct {
    const char* name;
    void (*prepare)(const TempDir&);
  } kCases[] = {
      {"linked to a full device",
       [](const TempDir& d) { ASSERT_EQ(symlink("/dev/full", d.file("Qrvdata.out").c_str()), 0); }},
      {"a folder", [](const TempDir& d) { ASSERT_EQ(mkdir(d.file("Qrvdata.out").c_str(), 0755), 0); }},
  };
  for (const auto& c : kCases) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db);
    c.prepare(dir);
    const RunResult run = runCleaner(dir.path);
    EXPECT_EQ(run.out, transcript(censusPassed(812) + kCannotReadBack)) << c.name;
    EXPECT_EQ(run.status, 250) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db) << c.name;
  }
}

}  // namespace
}  // namespace qrv::test
