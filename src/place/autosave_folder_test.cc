// The autosave folder as findAutosave finds it, and the room checkRoom
// plans, over a database folder beside one (tests/autosave_fixture.h).
#include "place/autosave_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "autosave_fixture.h"
#include "io/folder_lock.h"
#include "io/folders.h"

namespace qrv {
namespace {

using iotest::fileExists;
using iotest::readFile;
using iotest::writeFile;
using test::AutosaveFixture;

// What is found there, what is refused, and what a stopped run left there:
// only its own leftovers go.
TEST(FindAutosave, WhatStandsInTheFolder) {
  using Prepare = void (*)(AutosaveFixture&);
  // Each row builds its own folder and says what findAutosave must answer. In the rows that expect
  // a refusal the state stays kNoFile, even where an autosave does stand there.
  const struct {
    const char* name;
    Prepare prepare;
    AutosaveRefused refused;
    Autosave::State state;
    // Whether something still stands under the scratch name after the call. False also fits the
    // rows that put nothing there.
    bool leftoverStays = false;
  } kCases[] = {
      {"no autosave folder", [](AutosaveFixture&) {}, AutosaveRefused::kNone, Autosave::kNoFolder},
      {"an empty autosave folder", [](AutosaveFixture& f) { f.makeFolder(); },
       AutosaveRefused::kNone, Autosave::kNoFile},
      {"an autosave",
       [](AutosaveFixture& f) {
         f.putFile({1, 2, 3});
       },
       AutosaveRefused::kNone, Autosave::kFile},
      {"its Qrvdata.sds a link to a file",
       [](AutosaveFixture& f) {
         f.makeFolder();
         writeFile(f.root.file("elsewhere"), {1, 2, 3});
         // A failed ASSERT in these lambdas leaves only the lambda: the loop still runs its checks
         // on the half-made folder.
         ASSERT_EQ(symlink(f.root.file("elsewhere").c_str(), f.file.c_str()), 0);
       },
       AutosaveRefused::kIsALink, Autosave::kNoFile},
      {"a folder under its Qrvdata.sds",
       [](AutosaveFixture& f) { std::filesystem::create_directories(f.file); },
       AutosaveRefused::kNotAFile, Autosave::kNoFile},
      {"the database under a second name",
       [](AutosaveFixture& f) {
         f.makeFolder();
         // A hard link is a regular file, not a symlink, so this row expects kIsTheDatabase and
         // not kIsALink.
         ASSERT_EQ(link(kInputFileName, f.file.c_str()), 0);
       },
       AutosaveRefused::kIsTheDatabase, Autosave::kNoFile},
      {"saves a link to another folder",
       [](AutosaveFixture& f) {
         // The target holds a real "Auto Save" folder, so the refusal comes from the link and not
         // from a missing folder behind it.
         std::filesystem::create_directories(f.root.file("other/Auto Save"));
         ASSERT_EQ(symlink(f.root.file("other").c_str(), f.saves.c_str()), 0);
       },
       AutosaveRefused::kFolderIsALink, Autosave::kNoFile},
      {"the autosave folder a link to the database folder",
       [](AutosaveFixture& f) {
         std::filesystem::create_directories(f.saves);
         // f.folder must not exist yet, as symlink fails on a taken name. Unlike a link at
         // f.saves, this one is not refused but told by its state.
         ASSERT_EQ(symlink(f.db.c_str(), f.folder.c_str()), 0);
       },
       AutosaveRefused::kNone, Autosave::kIsDatabaseFolder},
      {"a stopped run's clean, cut short by a kill",
       [](AutosaveFixture& f) {
         f.putFile({1, 2, 3});
         // The first 100 bytes of the clean stand for a write that was cut off. Such a beginning
         // counts as the run's own leftover and is removed.
         writeFile(newFileNameFor(f.file.c_str()),
                   std::vector<uint8_t>(f.clean.begin(), f.clean.begin() + 100));
       },
       AutosaveRefused::kNone, Autosave::kFile},
      {"a stopped run's copy of the newest backup there",
       [](AutosaveFixture& f) {
         f.putFile({1, 2, 3});
         writeFile(f.folder + "/" + backupName("2020-01-01_00-00-00", 1), {7, 7});
         // The same two bytes as the backup above: that match is what makes this leftover one that
         // may go.
         writeFile(newFileNameFor(f.file.c_str()), {7, 7});
       },
       AutosaveRefused::kNone, Autosave::kFile},
      {"a link under the scratch name",
       [](AutosaveFixture& f) {
         f.putFile({1, 2, 3});
         // The link leads to the autosave itself, so clearing the scratch name must take the link
         // and leave its target.
         ASSERT_EQ(symlink(f.file.c_str(), newFileNameFor(f.file.c_str()).c_str()), 0);
       },
       AutosaveRefused::kNone, Autosave::kFile},
      {"bytes of no run's under the scratch name (a save)",
       [](AutosaveFixture& f) {
         f.putFile({1, 2, 3});
         // The bytes 7, 7 again, but with no backup that holds them: they may be somebody's data,
         // so the run refuses and leaves them.
         writeFile(newFileNameFor(f.file.c_str()), {7, 7});
       },
       AutosaveRefused::kLeftoverNotOurs, Autosave::kNoFile, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    AutosaveFixture f;
    c.prepare(f);
    Autosave autosave;
    EXPECT_EQ(findAutosave(autosave, f.counted()), c.refused);
    EXPECT_EQ(autosave.state, c.state);
    if (c.state == Autosave::kFile) {
      EXPECT_EQ(std::vector<uint8_t>(autosave.loaded.bytes,
                                     autosave.loaded.bytes + autosave.loaded.length),
                readFile(f.file));
    }
    EXPECT_EQ(fileExists(newFileNameFor(f.file.c_str())), c.leftoverStays);
    // Matters most where f.file or f.folder leads to the database: a write through either would
    // show here.
    EXPECT_EQ(readFile(kInputFileName), f.database);
  }
}

// Another run that holds the autosave folder keeps this one out of it.
TEST(FindAutosave, AFolderHeldByAnotherRun) {
  AutosaveFixture f;
  // With a sound autosave in place, the lock is the only reason left to refuse.
  f.putFile({1, 2, 3});
  FileHandle other;
  // The second handle in this process plays the other run, and must stay open until findAutosave
  // has answered.
  ASSERT_EQ(lockFolder(f.folder.c_str(), kLockFileName, other), FolderLock::kHeld);
  Autosave autosave;
  EXPECT_EQ(findAutosave(autosave, f.counted()), AutosaveRefused::kFolderHeld);
  closeFile(other);
}

// Both folders here are on one disk: what each needs adds up there. The
// disk's free space is taken as it is, with margins far beyond what other
// programs change of it meanwhile.
TEST(CheckRoom, FoldersOnOneDiskAddUp) {
  AutosaveFixture f;
  f.makeFolder();
  const int64_t free = freeSpaceInFolderOf(f.file.c_str());
  if (free < 1024) GTEST_SKIP() << "the disk's free space is not known";
  // 2^40 bytes over the free space, so space freed meanwhile does not make it fit.
  const int64_t huge = free + (int64_t{1} << 40);
  // With 1,000,000 bytes free this is 750,000: one fits with 250,000 to spare, two need 1,500,000.
  // Dividing first keeps the product from overflowing.
  const int64_t most = free / 4 * 3;
  const struct {
    const char* name;
    int64_t autosave;
    int64_t database;
    Room::Short shortOn;
    // Compared only when a disk is short; the 0 of the kEnough rows is not checked.
    int64_t needed;
  } kCases[] = {
      {"nothing written", 0, 0, Room::kEnough, 0},
      {"a little on each", 1, 1, Room::kEnough, 0},
      {"more than the disk in the autosave folder", huge, 0, Room::kAutosaveDisk, huge},
      {"more than the disk in the database folder", 0, huge, Room::kDatabaseDisk, huge},
      {"each fits, not both", most, most, Room::kAutosaveDisk, 2 * most},
  };
  for (const auto& c : kCases) {
    const Room room = checkRoom({.autosaveFolder = f.folder,
                                 .autosaveFile = f.file,
                                 .autosave = c.autosave,
                                 .databaseFile = kInputFileName,
                                 .database = c.database});
    EXPECT_EQ(room.shortOn, c.shortOn) << c.name;
    if (c.shortOn != Room::kEnough) {
      EXPECT_EQ(room.needed, c.needed) << c.name;
      // No exact value can be expected, as the free space may have changed since it was read
      // above.
      EXPECT_GE(room.free, 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace qrv
