// Bad input and a bad disk, end to end: whatever happens, the input is never
// changed, no run crashes, and a bad Qrvdata.out is never reported good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "clean/filtered_image.h"
#include "clean/removal.h"
#include "clean/removed_ranges.h"
#include "dbgen/dbgen.h"
#include "dbgen/malformed.h"
#include "io/sealed_file.h"
#include "oracle.h"
#include "process.h"
#include "transcripts.h"

namespace qrv::test {
namespace {

constexpr char kLeftoverInTheWay[] =
    "Fatal:  Qrvdata.out.tmp, left by an earlier run or put there by another program, is in\n"
    "        the way and cannot be removed. Remove or rename it yourself (if it is a folder or\n"
    "        read-only, see its properties), then run this again. The system says: ";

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

// Sets or clears a file's immutable flag (chattr +i): not even root may
// remove such a file. Nothing happens to a file that is not there.
void setImmutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    EXPECT_EQ(ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << path << ": the file system keeps no flags";
  }
  close(fd);
}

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
      {"input of 2 GiB, never read",
       [](const TempDir& d, const std::vector<uint8_t>&) {
         const int fd = open(d.file("Qrvdata.sds").c_str(), O_CREAT | O_WRONLY, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(ftruncate(fd, int64_t{1} << 31), 0);  // sparse: costs no disk
         close(fd);
       },
       false},
      // Nothing may block on these: they are refused before they are opened.
      {"input a pipe with no writer",
       [](const TempDir& d, const std::vector<uint8_t>&) {
         ASSERT_EQ(mkfifo(d.file("Qrvdata.sds").c_str(), 0644), 0);
       },
       false},
      {"input a link to /dev/zero",
       [](const TempDir& d, const std::vector<uint8_t>&) {
         ASSERT_EQ(symlink("/dev/zero", d.file("Qrvdata.sds").c_str()), 0);
       },
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.prepare(dir, db);
    writeFile(dir.file("Qrvdata.out"), {4, 5, 6});
    const RunResult run =
        runCleaner(dir.path, {.args = {}, .asNobody = c.asNobody, .timeoutMs = 20000});
    EXPECT_EQ(run.out, transcript(kCannotLoad)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 255) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{4, 5, 6})) << c.name;
  }
}

TEST(Faults, InputThatDeliversFewerBytesThanMeasured) {
  // A kernel attribute file measures 4096 bytes and delivers a few.
  const char* attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!std::filesystem::exists(attribute)) GTEST_SKIP() << "no " << attribute << " here";
  TempDir dir;
  ASSERT_EQ(symlink(attribute, dir.file("Qrvdata.sds").c_str()), 0);
  writeFile(dir.file("Qrvdata.out"), {4, 5, 6});
  const RunResult run = runCleaner(dir.path);
  EXPECT_EQ(run.out, transcript(kCannotLoad));
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{4, 5, 6}));
}

// Whatever Qrvdata.out stands for, the input must survive, nothing may block,
// and a file that is not the written database must never be called good.
// Refused by name, or stopped before the old output goes, Qrvdata.out is
// left as it was; a failure after that leaves none at all, and never the new
// file half written. Each failure names the file, the step and the system's
// reason.
TEST(Faults, OutputStageFailures) {
  const std::vector<uint8_t> db = smallDatabase();
  const int32_t count = oracle::plainCount(db.data(), db.size(), "?AVt");
  const std::string isTheInput =
      "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), so writing it\n"
      "        would destroy the database. Nothing was written; remove Qrvdata.out first.\n"
      "Fatal:  Error (-6) encountered. Shutting down.\n";
  const std::string notAFile =
      "Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).\n"
      "        Nothing was written; remove Qrvdata.out first.\n"
      "Fatal:  Error (-6) encountered. Shutting down.\n";
  const auto link = [](const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0) << name;
  };
  const std::string notWritten =
      "Fatal:  Couldn't open file!\nFatal:  Error (-6) encountered. Shutting down.\n";
  const std::string untouched = "        Qrvdata.out was left as it was.\n";
  const std::string noOutput = "        There is no Qrvdata.out now.\n";
  const auto cleanLength = static_cast<int64_t>(oracle::filtered(db.data(), db.size()).size());
  const auto oldOutput = [](const TempDir& d) { writeFile(d.file("Qrvdata.out"), {4, 5, 6}); };
  const auto readOnly = [](const TempDir& d) { ASSERT_EQ(chmod(d.path.c_str(), 0555), 0); };
  enum Left { kUntouched, kNoOutput };
  const struct {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string reason;
    Left left;
    RunOptions options;
  } kCases[] = {
      {"output a link to the input",
       [&](const TempDir& d) { link("Qrvdata.sds", d.file("Qrvdata.out")); },
       isTheInput,
       kUntouched,
       {}},
      {"input a link to the output",
       [&](const TempDir& d) {
         ASSERT_EQ(rename(d.file("Qrvdata.sds").c_str(), d.file("Qrvdata.out").c_str()), 0);
         link("Qrvdata.out", d.file("Qrvdata.sds"));
       },
       isTheInput,
       kUntouched,
       {}},
      {"output a hard link to the input",
       [](const TempDir& d) {
         ASSERT_EQ(::link(d.file("Qrvdata.sds").c_str(), d.file("Qrvdata.out").c_str()), 0);
       },
       isTheInput,
       kUntouched,
       {}},
      {"output a pipe with no reader",
       [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("Qrvdata.out").c_str(), 0600), 0); },
       notAFile,
       kUntouched,
       {.args = {}, .timeoutMs = 20000}},
      {"output a folder",
       [](const TempDir& d) { ASSERT_EQ(mkdir(d.file("Qrvdata.out").c_str(), 0755), 0); },
       notAFile,
       kUntouched,
       {}},
      {"output a link to /dev/null",
       [&](const TempDir& d) { link("/dev/null", d.file("Qrvdata.out")); },
       notAFile,
       kUntouched,
       {}},
      {"output a link to /dev/zero",
       [&](const TempDir& d) { link("/dev/zero", d.file("Qrvdata.out")); },
       notAFile,
       kUntouched,
       {}},
      {"output a link to /dev/full",
       [&](const TempDir& d) { link("/dev/full", d.file("Qrvdata.out")); },
       notAFile,
       kUntouched,
       {}},
      // The write past the limit fails; the process is not killed for it.
      {"file-size limit below the output",
       oldOutput,
       "Fatal:  Couldn't write Qrvdata.out.tmp: File too large.\n" + noOutput + notWritten,
       kNoOutput,
       {.args = {}, .fileSizeLimit = 4096}},
      {"a full disk",
       oldOutput,
       "Fatal:  Couldn't write Qrvdata.out.tmp: No space left on device.\n" + noOutput + notWritten,
       kNoOutput,
       {.args = {}, .seams = {{"QRV_FAIL_WRITE", "ENOSPC"}}}},
      {"a flush that fails",
       oldOutput,
       "Fatal:  Couldn't flush Qrvdata.out.tmp to the disk: Input/output error.\n" + noOutput +
           notWritten,
       kNoOutput,
       {.args = {}, .seams = {{"QRV_FAIL_FLUSH", "EIO"}}}},
      // Known before anything goes: the old output stays.
      {"a disk too small for the clean",
       oldOutput,
       "Fatal:  Not enough room for Qrvdata.out: the disk has 1000 bytes free here,\n"
       "        and the cleaned database needs " +
           std::to_string(cleanLength) +
           ". Free room on that disk: move other\n"
           "        files off it, or delete them; the server's folders stay where they\n"
           "        are. Then run this again.\n" +
           untouched + notWritten,
       kUntouched,
       {.args = {}, .seams = {{"QRV_FREE_SPACE", "997"}}}},
      {"a disk too small for the clean, no old output",
       [](const TempDir&) {},
       "Fatal:  Not enough room for Qrvdata.out: the disk has 997 bytes free here,\n"
       "        and the cleaned database needs " +
           std::to_string(cleanLength) +
           ". Free room on that disk: move other\n"
           "        files off it, or delete them; the server's folders stay where they\n"
           "        are. Then run this again.\n" +
           noOutput + notWritten,
       kUntouched,
       {.args = {}, .seams = {{"QRV_FREE_SPACE", "997"}}}},
      {"a folder it may not write",
       readOnly,
       "Fatal:  Couldn't create Qrvdata.out.tmp: Permission denied.\n" + noOutput + notWritten,
       kUntouched,
       {.args = {}, .asNobody = true}},
      {"a folder it may not write, an old output in it",
       [&](const TempDir& d) {
         oldOutput(d);
         readOnly(d);
       },
       "Fatal:  Couldn't create Qrvdata.out.tmp: Permission denied.\n" + untouched + notWritten,
       kUntouched,
       {.args = {}, .asNobody = true}},
      {"a folder under the new file's name",
       [&](const TempDir& d) {
         oldOutput(d);
         ASSERT_EQ(mkdir(d.file("Qrvdata.out.tmp").c_str(), 0755), 0);
       },
       std::string(kLeftoverInTheWay) + "Is a directory.\n" + untouched + notWritten,
       kUntouched,
       {}},
      {"an immutable file under the new file's name",
       [&](const TempDir& d) {
         oldOutput(d);
         writeFile(d.file("Qrvdata.out.tmp"), {1});
         setImmutable(d.file("Qrvdata.out.tmp"), true);
       },
       std::string(kLeftoverInTheWay) + "Operation not permitted.\n" + untouched + notWritten,
       kUntouched,
       {}},
      // Another user's file in a sticky folder: the same for any file that
      // cannot be removed.
      {"another user's file under the new file's name in a sticky folder",
       [&](const TempDir& d) {
         oldOutput(d);
         writeFile(d.file("Qrvdata.out.tmp"), {1});
         ASSERT_EQ(chown(d.file("Qrvdata.out.tmp").c_str(), 0, 0), 0);
         ASSERT_EQ(chmod(d.path.c_str(), 01777), 0);
       },
       std::string(kLeftoverInTheWay) + "Operation not permitted.\n" + untouched + notWritten,
       kUntouched,
       {.args = {}, .asNobody = true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db);
    c.prepare(dir);
    struct stat before {};
    const bool existed = lstat(dir.file("Qrvdata.out").c_str(), &before) == 0;
    struct stat planted {};
    const bool plantedNewFile =
        lstat(dir.file("Qrvdata.out.tmp").c_str(), &planted) == 0 && S_ISREG(planted.st_mode);
    const std::vector<uint8_t> bytesBefore =
        S_ISREG(before.st_mode) ? readFile(dir.file("Qrvdata.out")) : std::vector<uint8_t>{};
    const RunResult run = runCleaner(dir.path, c.options);
    setImmutable(dir.file("Qrvdata.out.tmp"), false);
    EXPECT_EQ(run.out, transcript(censusPassed(count) + kCleaningStarted + c.reason)) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 250) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db) << c.name;
    struct stat after {};
    const bool exists = lstat(dir.file("Qrvdata.out").c_str(), &after) == 0;
    if (c.left == kNoOutput) {
      EXPECT_FALSE(exists) << c.name;
    } else {
      EXPECT_EQ(exists, existed) << c.name;
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
      if (S_ISREG(before.st_mode)) {
        EXPECT_EQ(readFile(dir.file("Qrvdata.out")), bytesBefore) << c.name;
      }
    }
    // Nothing of the run's own is left under the new file's name; what was
    // in the way is as it was.
    if (plantedNewFile) {
      EXPECT_EQ(readFile(dir.file("Qrvdata.out.tmp")), (std::vector<uint8_t>{1})) << c.name;
    } else {
      EXPECT_FALSE(lstat(dir.file("Qrvdata.out.tmp").c_str(), &after) == 0 &&
                   S_ISREG(after.st_mode))
          << c.name;
    }
  }
}

// Once the new file has its name, the run is done: a folder that cannot then
// be opened or synced (a file system that cannot sync a folder) changes
// nothing of that, and the run says so.
TEST(Faults, FolderThatCannotBeSyncedAfterTheRename) {
  const std::vector<uint8_t> db = smallDatabase();
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  for (const char* failure : {"open", "sync"}) {
    for (const bool cleaner : {true, false}) {
      TempDir dir;
      writeFile(dir.file("Qrvdata.sds"), db);
      writeFile(dir.file("Qrvdata.out"), cleaner ? std::vector<uint8_t>{4, 5, 6} : clean);
      const RunResult run = runProgram(cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path,
                                       {.args = {}, .seams = {{"QRV_FAIL_FOLDER", failure}}});
      const std::string at = std::string(cleaner ? "qrvclean" : "qrvsetcount") + ", folder " +
                             failure + " fails\n" + run.out;
      EXPECT_EQ(run.status, 0) << at;
      EXPECT_NE(run.out.find("Info:   Done!\n"), std::string::npos) << at;
      EXPECT_EQ(run.out.find("Fatal:"), std::string::npos) << at;
      std::vector<uint8_t> expected = clean;
      if (!cleaner)
        gen::setHeaderCount(expected, oracle::plainCount(clean.data(), clean.size(), "?AVt"));
      EXPECT_EQ(readFile(dir.file("Qrvdata.out")), expected) << at;
      EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp"))) << at;
    }
  }
}

// Every step of the sealing that can fail, with and without an old
// Qrvdata.out: the state line each program prints is what the folder holds.
// qrvclean's old output goes before the write, qrvsetcount's stays until the
// rename.
TEST(Faults, TheStateSaidAfterEachStepIsTheFolders) {
  const std::vector<uint8_t> db = smallDatabase();
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  const std::string untouched = "        Qrvdata.out was left as it was.\n";
  const std::string noOutput = "        There is no Qrvdata.out now.\n";
  const std::string io = "Input/output error.\n";
  const struct {
    const char* call;
    std::string cause;
    bool oldGone;  // qrvclean had removed the old output by then
  } kSteps[] = {
      {"unlink-tmp", kLeftoverInTheWay + io, false},
      {"create", "Fatal:  Couldn't create Qrvdata.out.tmp: " + io, false},
      {"unlink-final", "Fatal:  Couldn't remove the old Qrvdata.out: " + io, false},
      {"read", "Fatal:  Couldn't read back Qrvdata.out.tmp: " + io, true},
      {"corrupt",
       "Fatal:  Qrvdata.out.tmp read back other than it was written: the disk, or its\n"
       "        connection, is failing. Check the disk, then run this again.\n",
       true},
      {"close", "Fatal:  Couldn't write Qrvdata.out.tmp: " + io, true},
      {"rename", "Fatal:  Couldn't rename Qrvdata.out.tmp to Qrvdata.out: " + io, true},
  };
  for (const auto& step : kSteps) {
    for (const bool cleaner : {true, false}) {
      // qrvsetcount works only on an old output, its clean.
      for (const bool old : cleaner ? std::vector<bool>{false, true} : std::vector<bool>{true}) {
        // qrvsetcount never removes the old output by itself.
        if (!cleaner && std::string(step.call) == "unlink-final") continue;
        TempDir dir;
        writeFile(dir.file("Qrvdata.sds"), db);
        const std::vector<uint8_t> before = cleaner ? std::vector<uint8_t>{4, 5, 6} : clean;
        if (old) writeFile(dir.file("Qrvdata.out"), before);
        // A leftover the removal fails on; with none there, nothing is in
        // the way (below).
        if (std::string(step.call) == "unlink-tmp") writeFile(dir.file("Qrvdata.out.tmp"), {1, 2});
        const RunResult run = runProgram(cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path,
                                         {.args = {}, .seams = {{"QRV_FAIL_CALL", step.call}}});
        const std::string at = std::string(cleaner ? "qrvclean" : "qrvsetcount") + ", " +
                               step.call + (old ? ", old output" : ", none") + "\n" + run.out;
        const bool gone = cleaner && step.oldGone;
        const std::string state = cleaner ? (gone || !old ? noOutput : untouched) : "";
        const std::string refusal =
            cleaner
                ? "Fatal:  Couldn't open file!\nFatal:  Error (-6) encountered. Shutting down.\n"
                : "Fatal:  Couldn't write the new Qrvdata.out! It is left as it was, without "
                  "its\n        count. Mend what the line above says, then run qrvsetcount "
                  "again.\n"
                  "Fatal:  Error (-6) encountered. Shutting down.\n";
        EXPECT_EQ(run.status, 250) << at;
        EXPECT_NE(run.out.find(step.cause + state + refusal), std::string::npos) << at;
        EXPECT_EQ(fileExists(dir.file("Qrvdata.out")), old && !gone) << at;
        if (old && !gone) {
          EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << at;
        }
        EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db) << at;
        if (std::string(step.call) != "unlink-tmp") {
          EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp"))) << at;
        }
      }
    }
  }
}

// A removal of the new file's name that fails where no such name stands (a
// read-only disk says so before it looks) is nothing in the way: each
// program goes on, and what it says next is of the step that really fails.
TEST(Faults, AFailedRemovalOfAMissingScratchNameIsNothingInTheWay) {
  const std::vector<uint8_t> db = smallDatabase();
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  for (const char* program : {QRVCLEAN_PATH, QRVSETCOUNT_PATH}) {
    SCOPED_TRACE(program);
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db);
    if (std::string(program) == QRVSETCOUNT_PATH) writeFile(dir.file("Qrvdata.out"), clean);
    const RunResult run =
        runProgram(program, dir.path, {.args = {}, .seams = {{"QRV_FAIL_CALL", "unlink-tmp"}}});
    EXPECT_EQ(run.out.find("is in\n        the way"), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fileExists(dir.file("Qrvdata.out")));
    EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp")));
  }
}

// The last checks that Qrvdata.sds did not move fail themselves (a stat of
// it by name, an fstat of it held open), from the load on or from the new
// file's first write on: the run says so, with the system's reason, and
// ends as for a moved input, never "Done!".
TEST(Faults, InputChecksThatFail) {
  const std::vector<uint8_t> db = smallDatabase();
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  const std::string cannotCheck =
      "Fatal:  Couldn't check that Qrvdata.sds did not change while it was being cleaned: "
      "Input/output error.\n";
  const std::string untouched = "        Qrvdata.out was left as it was.\n";
  const std::string noOutput = "        There is no Qrvdata.out now.\n";
  const struct {
    bool cleaner;
    const char* point;
    std::string ending;
    int status;
    bool outputLeft;
    bool old = true;  // an old Qrvdata.out stands before the run
  } kCases[] = {
      // qrvclean looks before the old output goes, and again before the rename.
      {true, "load", cannotCheck + untouched + "Fatal:  Error (-1) encountered. Shutting down.\n",
       255, true},
      {true, "write", cannotCheck + noOutput + "Fatal:  Error (-6) encountered. Shutting down.\n",
       250, false},
      {true, "load", cannotCheck + noOutput + "Fatal:  Error (-1) encountered. Shutting down.\n",
       255, false, false},
      {false, "load", cannotCheck + untouched + "Fatal:  Error (-8) encountered. Shutting down.\n",
       248, true},
      {false, "write", cannotCheck + untouched + "Fatal:  Error (-8) encountered. Shutting down.\n",
       248, true},
  };
  for (const char* failing : {"failstat", "failfstat"}) {
    for (const auto& c : kCases) {
      TempDir dir;
      writeFile(dir.file("Qrvdata.sds"), db);
      const std::vector<uint8_t> before = c.cleaner ? std::vector<uint8_t>{4, 5, 6} : clean;
      if (c.old) writeFile(dir.file("Qrvdata.out"), before);
      const RunResult run = runProgram(
          c.cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path,
          {.args = {}, .seams = {{"QRV_MOVE_INPUT_AT", c.point}, {"QRV_MOVE_INPUT", failing}}});
      const std::string at = std::string(c.cleaner ? "qrvclean, " : "qrvsetcount, ") + failing +
                             " from " + c.point + (c.old ? "" : ", none") + "\n" + run.out;
      EXPECT_EQ(run.status, c.status) << at;
      EXPECT_TRUE(run.out.ends_with(c.ending + "\nPress any key to exit...")) << at;
      EXPECT_EQ(run.err, "") << at;
      EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db) << at;
      if (c.outputLeft) {
        EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << at;
      } else {
        EXPECT_FALSE(fileExists(dir.file("Qrvdata.out"))) << at;
      }
      EXPECT_FALSE(fileExists(dir.file("Qrvdata.out.tmp"))) << at;
    }
  }
}

// A bus error at an address outside the input's mapping (here a read past
// the end of another mapped file, cut short) is no cut of the input: it
// ends the program as it would without the handler, never a page of zeros
// read on. What a killed run leaves: the new file, and for qrvclean no
// Qrvdata.out, as it went before the first write.
TEST(Faults, ABusErrorOutsideTheInputEndsTheProgram) {
  const std::vector<uint8_t> db = smallDatabase();
  const std::vector<uint8_t> clean = oracle::filtered(db.data(), db.size());
  for (const bool cleaner : {true, false}) {
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db);
    const std::vector<uint8_t> before = cleaner ? std::vector<uint8_t>{4, 5, 6} : clean;
    writeFile(dir.file("Qrvdata.out"), before);
    const RunResult run = runProgram(
        cleaner ? QRVCLEAN_PATH : QRVSETCOUNT_PATH, dir.path,
        {.args = {}, .seams = {{"QRV_MOVE_INPUT_AT", "write"}, {"QRV_MOVE_INPUT", "busfault"}}});
    const std::string at = std::string(cleaner ? "qrvclean\n" : "qrvsetcount\n") + run.out;
    EXPECT_EQ(run.status, -SIGBUS) << at;
    EXPECT_EQ(run.out.find("Done!"), std::string::npos) << at;
    EXPECT_EQ(readFile(dir.file("Qrvdata.sds")), db) << at;
    EXPECT_EQ(fileExists(dir.file("Qrvdata.out")), !cleaner) << at;
    if (!cleaner) {
      EXPECT_EQ(readFile(dir.file("Qrvdata.out")), before) << at;
    }
    EXPECT_TRUE(fileExists(dir.file("Qrvdata.out.tmp"))) << at;
  }
}

TEST(Faults, CleaningMemoryThatCannotBeHad) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers take over memory allocation";
  // Ship tags back to back: 10 input bytes each, about 35 bytes of tables.
  std::vector<uint8_t> tags(8, 0);
  for (std::string_view tag : gen::kFurtherTags) tags.insert(tags.end(), tag.begin(), tag.end());
  const std::string_view ship = "?AVtShip@@";
  for (int i = 0; i < 2000000; ++i) tags.insert(tags.end(), ship.begin(), ship.end());
  gen::setHeaderCount(tags, 2000003);
  const std::vector<uint8_t> db = gen::generateDatabase(gen::shapeForSize(1 << 20, 8));
  // 305 characters and 57 ships: the kept keys and the removed ranges are
  // then each the only request of their size in a run (7320 and 2896 bytes),
  // the record tables' arrays all of other sizes.
  gen::DatabaseShape shape;
  shape.keptCharacters = 301;
  const std::vector<uint8_t> shaped = gen::generateDatabase(shape);
  const int64_t characters = shape.keptCharacters + shape.shortCharacters;
  const int64_t ships = shape.shipsOfKept + shape.shipsOfShort + shape.shipsOfMissing;
  const struct {
    const char* name;
    const std::vector<uint8_t>& db;
    RunOptions options;
    std::string reason;
  } kCases[] = {
      {"record tables",
       tags,
       {.args = {}, .addressSpaceLimit = int64_t{72} << 20},
       "Fatal:  Not enough memory for the record tables.\n"},
      // Each of the two arrays beside the tables, the other one had.
      {"kept keys",
       shaped,
       {.args = {}, .failMallocSize = characters * int64_t{sizeof(SortedKey)}},
       "Fatal:  Not enough memory for the record tables.\n"},
      {"removed ranges",
       shaped,
       {.args = {}, .failMallocSize = (characters + ships) * int64_t{sizeof(ByteRange)}},
       "Fatal:  Not enough memory for the record tables.\n"},
      // The text image's window: one cell per input byte.
      {"text image",
       db,
       {.args = {}, .failMallocSize = kTextWindowLength * int64_t{sizeof(TextCell)}},
       "Fatal:  Not enough memory for the text image.\n"},
      // The window the output is written and read back through.
      {"read-back window",
       db,
       {.args = {}, .failMallocSize = kReadBackWindowLength},
       "Fatal:  Not enough memory to read the filtered database back.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), c.db);
    writeFile(dir.file("Qrvdata.out"), {4, 5, 6});
    const RunResult run = runCleaner(dir.path, c.options);
    const int32_t count = oracle::plainCount(c.db.data(), c.db.size(), "?AVt");
    EXPECT_EQ(run.out, transcript(censusPassed(count) + kCleaningStarted + c.reason +
                                  "Fatal:  Error (-6) encountered. Shutting down.\n"))
        << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.status, 250) << c.name;
    EXPECT_EQ(readFile(dir.file("Qrvdata.out")), (std::vector<uint8_t>{4, 5, 6})) << c.name;
  }
}

// The largest file a 32-bit length holds is loaded when memory allows: under
// a limit it reaches the memory check, where one byte more is refused at once.
TEST(Faults, InputThatDoesNotFitInMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const std::string noMemory =
      "Fatal:  Not enough memory to hold the database.\n"
      "Fatal:  Error (-1) encountered. Shutting down.\n";
  const struct {
    int64_t size;
    std::string body;
  } kCases[] = {
      {int64_t{256} << 20, noMemory},
      {(int64_t{1} << 31) - 1, noMemory},
      {int64_t{1} << 31, kCannotLoad},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("a file of " + std::to_string(c.size) + " bytes");
    TempDir dir;
    const int fd = open(dir.file("Qrvdata.sds").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, c.size), 0);  // sparse: costs no disk
    close(fd);
    const RunResult run =
        runCleaner(dir.path, {.args = {}, .addressSpaceLimit = int64_t{112} << 20});
    EXPECT_EQ(run.out, transcript(c.body)) << c.size;
    EXPECT_EQ(run.status, 255) << c.size;
    EXPECT_FALSE(fileExists(dir.file("Qrvdata.out"))) << c.size;
  }
}

TEST(Faults, MalformedDatabases) {
  // Which way each damaged file goes, so that a change of policy shows.
  const std::map<std::string, int> kStatus = {
      {"truncated last record", 0},     {"length field 0xFFFFFFFF", 0},
      {"length field 0xFFFFFFF8", 0},   {"length ends inside the tag", 0},
      {"short character at byte 0", 0}, {"character range past the end", 0},
      {"negative length", 0},           {"tag at byte 0", 253},
      {"record before the start", 0},   {"ship key past the end", 0},
      {"overlapping records", 0}};
  for (const gen::NamedDatabase& db : gen::malformedDatabases()) {
    SCOPED_TRACE(db.name);
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), db.bytes);
    const RunResult run = runCleaner(dir.path);
    EXPECT_EQ(run.err, "") << db.name;
    const auto expected = kStatus.find(db.name);
    if (expected == kStatus.end()) {
      ADD_FAILURE() << db.name << ": no expected status; it ended with " << run.status;
    } else {
      EXPECT_EQ(run.status, expected->second) << db.name;
    }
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

}  // namespace
}  // namespace qrv::test
