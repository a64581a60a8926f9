// The input stage's refusals of a Qrvdata.sds written moments ago, through
// a clock of the test's own: each wait of the stage is a step of a save.
#include "stage/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"

namespace qrv {
namespace test_codes {

enum class Code { kPassed, kMismatch, kChanged, kOther };

constexpr InputStageTexts<Code> kTexts = {
    .passed = Code::kPassed,
    .inUse = {Code::kOther, "in use\n", "other\n"},
    .noMemory = {Code::kOther, "no memory\n", "other\n"},
    .cannotRead = {Code::kOther, "cannot read\n", "other\n"},
    .loaded = {},
    .counting = {},
    .countMismatch = {Code::kMismatch, "found {found}, header {header}\n", "mismatch\n"},
    .countsMatch = {},
    .unaccounted = {Code::kMismatch, "unaccounted {unaccounted}\n", "mismatch\n"},
    .sorted = {},
    .changed = {Code::kChanged, "        Qrvdata.out was left as it was.\n", "changed\n"},
};

}  // namespace test_codes

namespace {

using test_codes::Code;
using test_codes::kTexts;

// A database cut after its first `kept` bytes, as a save that writes it in
// steps leaves it between two: its header counts objects not yet written.
TEST(InputStage, ARefusalOfAFileWrittenMomentsAgoWaitsForItToBeStill) {
  const std::vector<uint8_t> db = gen::generateDatabase(gen::smallShape(5));
  const size_t kept = db.size() / 2;
  const std::string changed =
      "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
      "        server?) wrote to it. Stop the server, then run qrvclean again.\n"
      "        Qrvdata.out was left as it was.\n"
      "changed\n";
  const struct {
    const char* name;
    int64_t secondsAgo;  // the file's last write, before the run
    int savingFor;       // the waits through which the save still grows it
    Code code;
    int waits;  // the waits the stage makes
  } kCases[] = {
      // Still after its last step, the file is what it is: its count is wrong.
      {"written moments ago, still", 0, 0, Code::kMismatch, kStillLooks},
      {"written moments ago, a step at the first look", 0, 1, Code::kChanged, 1},
      {"written an hour ago", 3600, 0, Code::kMismatch, 0},
  };
  for (const auto& c : kCases) {
    test::TempDir dir;
    const std::string path = dir.file("Qrvdata.sds");
    test::writeFile(path, std::vector<uint8_t>(db.begin(), db.begin() + kept));
    if (c.secondsAgo != 0) {
      struct timespec then {};
      clock_gettime(CLOCK_REALTIME, &then);
      then.tv_sec -= c.secondsAgo;
      const struct timespec times[2] = {then, then};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    int waits = 0;
    size_t written = kept;
    const auto clock = [&](int32_t milliseconds) {
      EXPECT_EQ(milliseconds, kLookEveryMs);
      if (waits++ < c.savingFor) {
        const size_t step = std::min<size_t>(4096, db.size() - written);
        FILE* const file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(db.data() + written, 1, step, file), step);
        std::fclose(file);
        written += step;
      }
    };
    Input input;
    Code code = Code::kOther;
    testing::internal::CaptureStdout();
    test::inScratchFolder(dir, [&] { code = loadAndJudgeInput(kTexts, input, clock); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.code) << c.name << "\n" << out;
    EXPECT_EQ(waits, c.waits) << c.name;
    if (c.code == Code::kChanged) {
      EXPECT_TRUE(out.ends_with(changed)) << c.name << "\n" << out;
    } else {
      // Exactly the lines of a wrong count.
      EXPECT_TRUE(out.ends_with("found " + std::to_string(input.census.total) + ", header " +
                                std::to_string(input.headerCount) + "\nmismatch\n"))
          << c.name << "\n"
          << out;
    }
  }
}

}  // namespace
}  // namespace qrv
