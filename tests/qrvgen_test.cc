// The built qrvgen, run as users run it: what it writes for good command
// lines, and that a bad one writes nothing and says what is wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"
#include "spawn/spawn.h"

namespace qrv::test {
namespace {

struct GenRun {
  int status = -1000;
  std::string out;
  std::string err;
};

std::string readText(const std::string& path) {
  const std::vector<uint8_t> bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs qrvgen in `dir`; its output goes to a separate folder so that `dir`
// holds only what qrvgen writes.
GenRun runGen(const std::string& dir, const std::vector<std::string>& args) {
  const TempDir logs;
  const std::string outPath = logs.file("out");
  const std::string errPath = logs.file("err");
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0 || err < 0) throw std::runtime_error("cannot open the logs in " + logs.path);
  std::vector<std::string> argv{QRVGEN_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = startDetached({.argv = argv, .dir = dir, .out = out, .err = err});
  close(out);
  close(err);
  GenRun run;
  run.status = waitForProgram(pid);
  run.out = readText(outPath);
  run.err = readText(errPath);
  return run;
}

TEST(Qrvgen, HelpPrintsUsageAndWritesNothing) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"db", "--help"}, {"db", "--size", "9000", "-h"}}) {
    SCOPED_TRACE(args.back());
    const TempDir dir;
    const GenRun run = runGen(dir.path, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: qrvgen FILE"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--characterMin"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  }
}

TEST(Qrvgen, BadCommandLinesExit2WritingNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what stderr must mention
  };
  const Case cases[] = {
      {{}, "FILE"},
      {{"--size", "9000", "db"}, "FILE"},
      {{"db", "size", "9000"}, "size"},
      {{"db", "--bogus", "1"}, "--bogus"},
      {{"db", "--size"}, "--size"},
      {{"db", "--seed", "3", "--keptCharacters"}, "--keptCharacters"},
      {{"db", "--size", "abc"}, "--size"},
      {{"db", "--size", "12k"}, "--size"},  // the suffixes are K, M and G only
      {{"db", "--size", "4MB"}, "--size"},
      {{"db", "--size", "4KM"}, "--size"},
      {{"db", "--size", "M"}, "--size"},
      {{"db", "--size", "M4"}, "--size"},
      {{"db", "--size", "4 M"}, "--size"},
      {{"db", "--size", "1.5M"}, "--size"},
      {{"db", "--size", "-1K"}, "--size"},
      {{"db", "--size", "2G"}, "--size"},  // 2147483648
      {{"db", "--size", "2097152K"}, "--size"},
      {{"db", "--size", "9223372036854775807G"}, "--size"},
      {{"db", "--characterMax", "2G"}, "--characterMax"},
      {{"db", "--keptCharacters", "4K"}, "--keptCharacters"},  // a count, not a size
      {{"db", "--size", ""}, "--size"},
      {{"db", "--size", " 9000"}, "--size"},
      {{"db", "--size", "-1"}, "--size"},
      {{"db", "--size", "2147483648"}, "--size"},
      {{"db", "--seed", "-1"}, "--seed"},
      {{"db", "--seed", "18446744073709551616"}, "--seed"},
      {{"db", "--shipsOfKept", "-1"}, "--shipsOfKept"},
      {{"db", "--keptCharacters", "2147483648"}, "--keptCharacters"},
      {{"db", "--newsStories", "1.5"}, "--newsStories"},
      {{"db", "--headerDelta", "-2147483649"}, "--headerDelta"},
      {{"db", "--seed", "1", "--seed", "2"}, "--seed"},
      {{"db", "--characterMin", "500", "--characterMax", "100"}, "--characterMin"},
      {{"db", "--characterMax", "100"}, "--characterMax"},  // below the default Min
      {{"db", "--otherMin", "401"}, "--otherMin"},          // above the default Max
      {{"db", "--shipMin", "47"}, "--shipMin"},
      {{"db", "--shortMin", "43"}, "--shortMin"},
      {{"db", "--characterMin", "0", "--characterMax", "0"}, "--characterMin"},
      {{"db", "--otherMin", "34"}, "--otherMin"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " [" + a + "]";
    SCOPED_TRACE(line);
    const TempDir dir;
    const GenRun run = runGen(dir.path, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  }
}

// Every field option, its field, and a value for it that differs from its
// default.
struct FieldOption {
  std::string option;
  int32_t gen::DatabaseShape::*member;
  int32_t value;
};
using S = gen::DatabaseShape;
const FieldOption kFieldOptions[] = {
    {"keptCharacters", &S::keptCharacters, 7},
    {"shortCharacters", &S::shortCharacters, 0},
    {"shipsOfKept", &S::shipsOfKept, 9},
    {"shipsOfShort", &S::shipsOfShort, 8},
    {"shipsOfMissing", &S::shipsOfMissing, 6},
    {"metaMapHexes", &S::metaMapHexes, 1},
    {"newsStories", &S::newsStories, 2},
    {"preparedMissions", &S::preparedMissions, 3},
    {"auctionItems", &S::auctionItems, 4},
    {"furtherObjects", &S::furtherObjects, 5},
    {"characterMin", &S::characterMin, 44},  // the least a character holds
    {"characterMax", &S::characterMax, 219},
    {"shortMin", &S::shortMin, 44},
    {"shortMax", &S::shortMax, 100},
    {"shipMin", &S::shipMin, 48},  // the least a ship holds
    {"shipMax", &S::shipMax, 70},
    {"otherMin", &S::otherMin, 35},  // the least the longest other tag needs
    {"otherMax", &S::otherMax, 60},
    {"headerDelta", &S::headerDelta, -2},
};

// --help has a line for every option that gives its true default.
TEST(Qrvgen, HelpGivesEveryOptionsDefault) {
  const TempDir dir;
  const GenRun run = runGen(dir.path, {"--help"});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("suffix K, M or G: powers of\n1024 (4M = 4194304 bytes)"),
            std::string::npos)
      << run.out;
  const gen::DatabaseShape defaults;
  for (const FieldOption& f : kFieldOptions) {
    SCOPED_TRACE(f.option);
    const size_t line = run.out.find("\n  --" + f.option + " ");
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string text = run.out.substr(line + 1, run.out.find('\n', line + 1) - line - 1);
    EXPECT_NE(text.find("default " + std::to_string(defaults.*f.member) + ")"), std::string::npos)
        << text;
  }
}

// Each option lands in its own field: the file is what the library builds
// for the shape the options describe.
TEST(Qrvgen, WritesTheShapeTheOptionsDescribe) {
  for (const FieldOption& c : kFieldOptions) {
    SCOPED_TRACE(c.option);
    const TempDir dir;
    const GenRun run =
        runGen(dir.path, {"db", "--seed", "5", "--" + c.option, std::to_string(c.value)});
    ASSERT_EQ(run.status, 0) << run.err;
    gen::DatabaseShape shape;
    shape.seed = 5;
    shape.*c.member = c.value;
    EXPECT_EQ(readFile(dir.file("db")), gen::generateDatabase(shape));
  }
}

// K, M and G multiply by 1024, 1024^2 and 1024^3: the same bytes as the
// plain number.
TEST(Qrvgen, SizesTakeSuffixes) {
  struct Case {
    std::string option;
    std::string suffixed;
    std::string plain;
    int status = 0;
  };
  const Case cases[] = {
      {"size", "4M", "4194304"},
      {"size", "3K", "3072"},
      {"size", "0G", "0"},
      {"characterMax", "1K", "1024"},
      {"shipMax", "2K", "2048"},
      {"otherMin", "0K", "0", 2},  // the value reaches the check of the least length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.suffixed);
    const TempDir suffixed;
    const TempDir plain;
    const GenRun a = runGen(suffixed.path, {"db", "--seed", "3", "--" + c.option, c.suffixed});
    const GenRun b = runGen(plain.path, {"db", "--seed", "3", "--" + c.option, c.plain});
    EXPECT_EQ(a.status, c.status) << a.err;
    EXPECT_EQ(b.status, c.status) << b.err;
    EXPECT_EQ(a.err, b.err);
    if (c.status == 0) {
      EXPECT_EQ(readFile(suffixed.file("db")), readFile(plain.file("db")));
    }
  }
}

// --size used to replace every option before it: every order of the same
// options now writes the same bytes, --size's shape with the fields on top.
TEST(Qrvgen, OptionOrderDoesNotMatter) {
  std::vector<std::vector<std::string>> options = {
      {"--characterMax", "700"}, {"--seed", "7"}, {"--shipsOfMissing", "9"}, {"--size", "30000"}};
  gen::DatabaseShape shape = gen::shapeForSize(30000, 7);
  shape.characterMax = 700;
  shape.shipsOfMissing = 9;
  const std::vector<uint8_t> expected = gen::generateDatabase(shape);
  do {
    std::vector<std::string> args = {"db"};
    for (const auto& o : options) args.insert(args.end(), o.begin(), o.end());
    std::string line;
    for (const std::string& a : args) line += " " + a;
    SCOPED_TRACE(line);
    const TempDir dir;
    const GenRun run = runGen(dir.path, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("db")), expected);
  } while (std::next_permutation(options.begin(), options.end()));
}

}  // namespace
}  // namespace qrv::test
