// Bad input and a bad disk, end to end: whatever happens, the input is never
// changed, no run crashes, and a bad Qrvdata.out is never reported good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>

#include "dbgen/dbgen.h"
#include "dbgen/malformed.h"
#include "oracle.h"
#include "process.h"
#include "transcripts.h"

namespace qrv::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::vector<uint8_t> smallDatabase() {
  gen::DatabaseShape shape;
  shape.seed = 99;
  return gen::generateDatabase(shape);
}

TEST(Faults, InputThatCannotBeLoaded) {
  const std::vector<uint8_t> db = smallDatabase();
  const struct {
    const char* name;
    void (*prepare)(const TempDir&, const std::vector<uint8_t>&);
    bool asNobody;
  } kCases[] = {
      {"input unreadable",
       [](const TempDir& d, const std::vector<uint8_t>& db) {
         writeFile(d.file("Qrvdata.sds"), db);
         ASSERT_EQ(chmod(d.file("Qrvdata.sds").c_str(), 0), 0);
         ASSERT_EQ(chmod(d.path.c_str(), 0777), 0);
       },
       true},
      // A kernel attribute file measures 4096 bytes and delivers a few.
      {"input delivers fewer bytes than measured",
       [](const TempDir& d, const std::vector<uint8_t>&) {
         ASSERT_EQ(
             symlink("/sys/kernel/mm/transparent_hugepage/enabled", d.file("Qrvdata.sds").c_str()),
             0);
       },
       false},
      {"input of 2 GiB, never read",
       [](const TempDir& d, const std::vector<uint8_t>&) {
         const int fd = open(d.file("Qrvdata.sds").c_str(), O_CREAT | O_WRONLY, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(ftruncate(fd, int64_t{1} << 31), 0);  // sparse: costs no disk
         close(fd);
       },
       false},
  };
  for (const auto& c : kCases) {
    if (std::string(c.name) == "input delivers fewer bytes than measured" &&
        !std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
      continue;
    }
    TempDir dir;
    c.prepare(dir, db);
    writeFile(dir.file("Qrvdata.out"), {4, 5, 6});
    const RunResult run = runCleaner(dir.path, {.args = {}, .asNobody = c.asNobody});
    EXPECT_EQ(run.out, transcript(kCannotLoad)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{4, 5, 6})) << c.name;
  }
}

TEST(Faults, InputThatIsAPipe) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("Qrvdata.sds").c_str(), 0644), 0);
  const std::vector<uint8_t> db = smallDatabase();
  // The program may close the pipe before the write: that must not end the test.
  const auto previous = signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    // Opens once the program opens the pipe to read, then hands over a part.
    const int fd = open(dir.file("Qrvdata.sds").c_str(), O_WRONLY);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t n = write(fd, db.data(), 100);
      close(fd);
    }
  });
  const RunResult run = runCleaner(dir.path);
  // The program may never open the pipe a second time; free the writer.
  const int unblock = open(dir.file("Qrvdata.sds").c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) close(unblock);
  signal(SIGPIPE, previous);
  EXPECT_EQ(run.out, transcript(kCannotLoad));
  EXPECT_EQ(run.status, 255);
  EXPECT_FALSE(fileExists(dir.file("Qrvdata.out")));
}

TEST(Faults, ReadBackRoomThatCannotBeAllocated) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // 48 MiB of input fits under the limit; room for its filtered image and the
  // read-back beside it, about twice that, does not.
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(48 << 20, 3));
  TempDir dir;
  writeFile(dir.file("Qrvdata.sds"), db);
  writeFile(dir.file("Qrvdata.out"), {4, 5, 6});
  const RunResult run = runCleaner(dir.path, {.args = {}, .addressSpaceLimit = int64_t{72} << 20});
  const int32_t count = oracle::plainCount(db.data(), db.size(), "?AVt");
  EXPECT_EQ(run.out, transcript(censusPassed(count) + kCleaningStarted +
                                "Fatal:  Not enough memory to read the filtered database back.\n"
                                "Fatal:  Error (-6) encountered. Shutting down.\n"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 250);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{4, 5, 6}));
}

TEST(Faults, InputThatDoesNotFitInMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  TempDir dir;
  const int fd = open(dir.file("Qrvdata.sds").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, int64_t{256} << 20), 0);
  close(fd);
  const RunResult run = runCleaner(dir.path, {.args = {}, .addressSpaceLimit = int64_t{112} << 20});
  EXPECT_EQ(run.out, transcript("Fatal:  Not enough memory to hold the database.\n"
                                "Fatal:  Error (-1) encountered. Shutting down.\n"));
  EXPECT_EQ(run.status, 255);
  EXPECT_FALSE(fileExists(dir.file("Qrvdata.out")));
}

TEST(Faults, MalformedDatabases) {
  for (const gen::NamedDatabase& db : gen::malformedDatabases()) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db.bytes);
    const RunResult run = runCleaner(dir.path);
    EXPECT_EQ(run.err, "") << db.name;
    EXPECT_TRUE(run.status == 0 || run.status == 255 || run.status == 253 || run.status == 252 ||
                run.status == 250)
        << db.name << ": status " << run.status;
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db.bytes) << db.name;
    if (run.status != 0) continue;
    const std::vector<uint8_t> out = readFile(dir.file("Qrvdata.out"));
    EXPECT_EQ(out, oracle::filtered(db.bytes.data(), db.bytes.size())) << db.name;
    const int32_t newCount = oracle::plainCount(out.data(), out.size(), "?AVt");
    EXPECT_NE(run.out.find("Info:   New object count is: " + std::to_string(newCount) + "\n"),
              std::string::npos)
        << db.name;
  }
}

TEST(Faults, MalformedDatabasesEndAsExpected) {
  // Which way each damaged file goes, so that a change of policy shows.
  const std::map<std::string, int> kStatus = {{"truncated last record", 0},
                                              {"length field 0xFFFFFFFF", 0},
                                              {"character range past the end", 0},
                                              {"negative length", 0},
                                              {"tag at byte 0", 253},
                                              {"record before the start", 0},
                                              {"ship key past the end", 0},
                                              {"overlapping records", 0}};
  for (const gen::NamedDatabase& db : gen::malformedDatabases()) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db.bytes);
    EXPECT_EQ(runCleaner(dir.path).status, kStatus.at(db.name)) << db.name;
  }
}

}  // namespace
}  // namespace qrv::test
