// The clean put in the autosave folder by putAutosave, after a backup of the
// file it replaces, over a database folder beside one
// (tests/autosave_fixture.h).
#include "replace/autosave.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "autosave_fixture.h"

namespace qrv {
namespace {

using iotest::fileExists;
using iotest::readFile;
using iotest::writeFile;
using test::AutosaveFixture;

constexpr char kStamp[] = "2026-12-14_15-30-12";

// What another program saves there while the run goes on.
std::vector<uint8_t> serversSave(const AutosaveFixture& f) {
  std::vector<uint8_t> save = f.database;
  save[save.size() / 2] ^= 0x55;
  return save;
}

TEST(PutAutosave, BacksUpThenPutsTheClean) {
  using Act = void (*)(AutosaveFixture&);
  enum Holds { kNothing, kTheOld, kTheServers };
  const struct {
    const char* name;
    Act prepare;
    Act afterFound;  // another program, once the folder was found and judged
    ReplaceCode code;
    Holds first;       // the backup under the second's first name
    bool second;       // one under its second name holds the old autosave
    bool clean;        // the autosave's Qrvdata.sds is the clean (else the server's)
    const char* says;  // a line of what it says
  } kCases[] = {
      {"an old autosave", [](AutosaveFixture& f) { f.putFile(f.database); }, nullptr,
       ReplaceCode::kDone, kTheOld, false, true,
       "Info:   The autosave folder's Qrvdata.sds backed up (a link) as\n"},
      {"no autosave yet", [](AutosaveFixture& f) { f.makeFolder(); }, nullptr, ReplaceCode::kDone,
       kNothing, false, true,
       "Info:   The cleaned database written there, checked and renamed to\n"},
      {"already the clean", [](AutosaveFixture& f) { f.putFile(f.clean); }, nullptr,
       ReplaceCode::kDone, kNothing, false, true,
       "Info:   The autosave folder's Qrvdata.sds is already the cleaned database:\n"},
      {"a backup of this second holds it already",
       [](AutosaveFixture& f) {
         f.putFile(f.database);
         writeFile(f.folder + "/" + backupName(kStamp, 1), f.database);
       },
       nullptr, ReplaceCode::kDone, kTheOld, false, true,
       "Info:   The autosave folder's Qrvdata.sds is already backed up as\n"},
      {"a backup of this second of other bytes",
       [](AutosaveFixture& f) {
         f.putFile(f.database);
         writeFile(f.folder + "/" + backupName(kStamp, 1), f.clean);
       },
       nullptr, ReplaceCode::kDone, kNothing, true, true,
       "Info:   The autosave folder's Qrvdata.sds backed up (a link) as\n"},
      // The backup, linked by name, is the save: said, and nothing replaced.
      {"saved by a rename once found", [](AutosaveFixture& f) { f.putFile(f.database); },
       [](AutosaveFixture& f) {
         writeFile(f.file + ".saving", serversSave(f));
         ASSERT_EQ(std::rename((f.file + ".saving").c_str(), f.file.c_str()), 0);
       },
       ReplaceCode::kChanged, kTheServers, false, false,
       ", but another program (the server?) saved it after\n"
       "        it was checked: it holds that save, not the old file.\n"},
      // Its size and times as they were: only the check after the backup,
      // of its bytes, sees the save.
      {"saved in place once found, its times put back",
       [](AutosaveFixture& f) { f.putFile(f.database); },
       [](AutosaveFixture& f) {
         struct stat before {};
         ASSERT_EQ(stat(f.file.c_str(), &before), 0);
         writeFile(f.file, serversSave(f));
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, f.file.c_str(), times, 0), 0);
       },
       ReplaceCode::kChanged, kTheServers, false, false,
       "Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AutosaveFixture f;
    c.prepare(f);
    const std::vector<uint8_t> old = readFile(f.file);
    Autosave autosave;
    ASSERT_EQ(findAutosave(autosave, f.counted()), AutosaveRefused::kNone);
    judgeAutosave(autosave, f.input.file, f.counted());
    if (c.afterFound != nullptr) c.afterFound(f);
    Progress progress;
    testing::internal::CaptureStdout();
    const ReplaceCode code = putAutosave(autosave, f.counted(), kStamp, progress);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.code);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    const std::string first = f.folder + "/" + backupName(kStamp, 1);
    const std::string second = f.folder + "/" + backupName(kStamp, 2);
    if (c.first == kNothing) {
      EXPECT_TRUE(!fileExists(first) || readFile(first) != old);
    } else {
      EXPECT_EQ(readFile(first), c.first == kTheOld ? old : serversSave(f));
    }
    EXPECT_EQ(fileExists(second) && readFile(second) == old, c.second);
    if (c.code == ReplaceCode::kDone && (c.first == kTheOld || c.second)) {
      EXPECT_EQ(progress.autosaveBackup, c.second ? second : first);
    }
    EXPECT_EQ(readFile(f.file), c.clean ? f.clean : serversSave(f));
    EXPECT_EQ(progress.autosaveClean, c.clean);
    EXPECT_FALSE(fileExists(newFileNameFor(f.file.c_str())));
    EXPECT_EQ(readFile(kInputFileName), f.database);
  }
}

}  // namespace
}  // namespace qrv
