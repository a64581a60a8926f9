// qrvrestore end to end: a server's folders cleaned by the programs
// themselves (qrvclean, qrvsetcount, qrvreplace, the clock fixed), then gone
// back. After every case both folders are compared file by file with what
// must stand there: the old database and autosave back, the backups as they
// were, the clean under Qrvdata.out; or, for a refusal, every file exactly as
// before the run. Whatever stops a run, Qrvdata.sds and the autosave are each
// a whole database, and the clean is never lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"
#include "scan/header.h"

namespace qrv::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;
using Seams = std::vector<std::pair<std::string, std::string>>;
namespace fs = std::filesystem;

// 2026-12-14 15:30:12 UTC, the cleaning; an hour later, going back.
constexpr char kCleanClock[] = "1797262212";
constexpr char kLaterClock[] = "1797265812";
constexpr char kBackup[] = "Qrvdata.sds.2026-12-14_15-30-12.bak";
// A second cleaning, a day later.
constexpr char kSecondClock[] = "1797348612";
constexpr char kSecondBackup[] = "Qrvdata.sds.2026-12-15_15-30-12.bak";
constexpr time_t kOldTime = 1796119200;    // 2026-12-01 10:00:00, before the cleaning
constexpr time_t kSavedTime = 1797265800;  // 2026-12-14 16:30:00, after it

enum class Layout {
  kFile,      // ../saves/Auto Save/Qrvdata.sds, another world
  kNoFile,    // the autosave folder, empty at the cleaning
  kNoFolder,  // no ../saves
};

struct Scene {
  TempDir root;
  std::string db;
  std::string autosave;  // the folder, or empty
  Bytes oldDb, oldAutosave, clean;
  std::string file(const std::string& name) const { return db + "/" + name; }
  std::string saved(const std::string& name) const { return autosave + "/" + name; }
};

Seams withClock(const char* clock, Seams seams = {}) {
  seams.emplace_back("QRV_CLOCK", clock);
  seams.emplace_back("TZ", "UTC");
  return seams;
}

RunResult run(const char* program, const Scene& s, const char* clock, Seams seams = {}) {
  return runProgram(program, s.db, {.args = {}, .seams = withClock(clock, std::move(seams))});
}

RunResult restore(const Scene& s, Seams seams = {}) {
  return run(QRVRESTORE_PATH, s, kLaterClock, std::move(seams));
}

void setTime(const std::string& path, time_t at) {
  const timespec times[2] = {{at, 0}, {at, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

Files filesIn(const std::string& folder) {
  Files files;
  if (folder.empty() || !fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_symlink()        ? Bytes{'-', '>'}
                  : entry.is_regular_file() ? readFile(entry.path().string())
                                            : Bytes{'/'};
  }
  return files;
}

// One cleaning, as an operator does it: the three programs in the
// database folder, at `clock`.
void clean(Scene& s, const char* clock) {
  for (const char* program : {QRVCLEAN_PATH, QRVSETCOUNT_PATH, QRVREPLACE_PATH}) {
    const RunResult r = run(program, s, clock);
    ASSERT_EQ(r.status, 0) << program << "\n" << r.out;
  }
  s.clean = readFile(s.file("Qrvdata.sds"));
}

void makeScene(Scene& s, Layout layout) {
  s.db = s.root.path + "/db";
  fs::create_directories(s.db);
  s.oldDb = gen::generateDatabase(gen::smallShape(21));
  writeFile(s.file("Qrvdata.sds"), s.oldDb);
  setTime(s.file("Qrvdata.sds"), kOldTime);
  if (layout != Layout::kNoFolder) {
    fs::create_directories(s.root.path + "/saves/Auto Save");
    s.autosave = fs::canonical(s.root.path + "/saves/Auto Save").string();
  }
  if (layout == Layout::kFile) {
    s.oldAutosave = gen::generateDatabase(gen::smallShape(22));
    writeFile(s.saved("Qrvdata.sds"), s.oldAutosave);
    setTime(s.saved("Qrvdata.sds"), kOldTime - 600);
  }
  clean(s, kCleanClock);
}

// What a finished going back leaves: the old files back, the backups as
// they were, the clean under Qrvdata.out.
void expectGoneBack(const Scene& s, const std::string& backup = kBackup,
                    const Files& earlier = {}) {
  Files db = earlier;
  db["Qrvdata.sds"] = s.oldDb;
  db["Qrvdata.out"] = s.clean;
  db[backup] = s.oldDb;
  EXPECT_EQ(filesIn(s.db), db) << "the database folder";
  if (s.autosave.empty()) return;
  Files saves;
  for (const auto& [name, bytes] : filesIn(s.autosave)) {
    if (name != "Qrvdata.sds") saves[name] = bytes;
  }
  if (!s.oldAutosave.empty()) saves["Qrvdata.sds"] = s.oldAutosave;
  EXPECT_EQ(filesIn(s.autosave), saves) << "the autosave folder";
  if (!s.oldAutosave.empty()) {
    EXPECT_EQ(readFile(s.saved(backup)), s.oldAutosave) << "the autosave's backup";
  }
}

std::string restorerTranscript(const std::string& body) {
  return "========================================================================\n"
         "qrvrestore\n"
         "                          Database Restorer\n"
         "Puts back the old Qrvdata.sds and autosave that qrvreplace backed up.\n"
         "========================================================================\n"
         "\n" +
         body + "\nPress any key to exit...";
}

std::string fill(std::string text, const Scene& s) {
  for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, s.autosave);
  return text;
}

int32_t countOf(const Bytes& database) {
  return readHeaderObjectCount(database.data(), static_cast<int32_t>(database.size()));
}

std::string backupChecked(const Scene& s, const std::string& backup) {
  const std::string total = std::to_string(countOf(s.oldDb));
  return "Info:   The newest backup is " + backup +
         ".\n"
         "Info:   The backup read.\n"
         "Info:   Database object count: " +
         total + "\nInfo:   File object count: " + total +
         "\n"
         "Info:   Cleaning it again in memory, to check Qrvdata.sds against it...\n";
}

// ---- Going back ----

TEST(Restore, GoesBackInOneRun) {
  const struct {
    const char* name;
    Layout layout;
    const char* autosaveLines;  // before the changes; %s: the autosave folder
    const char* autosaveStep;
    const char* autosaveDone;
  } kCases[] = {
      {"with an autosave", Layout::kFile,
       "Info:   The autosave folder is\n        %s\n"
       "Info:   That cleaning's backup of the autosave folder's Qrvdata.sds is\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "Info:   The autosave folder's Qrvdata.sds is the cleaned database.\n",
       "Info:   The autosave's backup copied, checked and renamed to\n        %s/Qrvdata.sds\n",
       "        The autosave folder's Qrvdata.sds is the old autosave again, and its backup\n"
       "        stays as\n        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"},
      {"the autosave missing at the cleaning", Layout::kNoFile,
       "Info:   The autosave folder is\n        %s\n"
       "Info:   That cleaning made no backup in the autosave folder: it found no\n"
       "        Qrvdata.sds there.\n"
       "Info:   The autosave folder's Qrvdata.sds is the cleaned database.\n",
       "Info:   The cleaned database removed from the autosave folder, which had no\n"
       "        Qrvdata.sds before that cleaning:\n        %s/Qrvdata.sds\n",
       "        The autosave folder has no Qrvdata.sds, as before that cleaning.\n"},
      {"without an autosave folder", Layout::kNoFolder,
       "Info:   There is no autosave folder, so nothing will be put back there:\n"
       "        %s/saves/Auto Save\n",
       "", "        Nothing was put back in an autosave folder (see above).\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s;
    makeScene(s, c.layout);
    Scene shown;  // the folder the lines name
    shown.autosave = s.autosave.empty() ? fs::canonical(s.root.path).string() : s.autosave;
    const std::string kept = std::to_string(countOf(s.clean));
    const RunResult r = restore(s);
    EXPECT_EQ(r.out,
              restorerTranscript(
                  backupChecked(s, kBackup) +
                  "Info:   Qrvdata.sds is that backup, cleaned and with its count set: " + kept +
                  " objects.\n" + fill(c.autosaveLines, shown) +
                  "Info:   The cleaned database written, checked and renamed to Qrvdata.out:\n"
                  "        " +
                  kept + " objects.\n" + fill(c.autosaveStep, shown) +
                  "Info:   The backup copied, checked and renamed to Qrvdata.sds.\n"
                  "Info:   Done! Qrvdata.sds is the old database again. Its backup stays as\n"
                  "        Qrvdata.sds.2026-12-14_15-30-12.bak\n" +
                  fill(c.autosaveDone, shown) +
                  "        The cleaned database is Qrvdata.out: run qrvreplace to put it back.\n"
                  "        You can start your server now.\n"));
    EXPECT_EQ(r.status, 0);
    expectGoneBack(s);
    // Run again: everything is found done, nothing changes.
    const Files db = filesIn(s.db), saves = filesIn(s.autosave);
    const RunResult again = restore(s);
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("Info:   Qrvdata.sds already holds that backup: an earlier run put "
                             "it back.\n"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(filesIn(s.db), db);
    EXPECT_EQ(filesIn(s.autosave), saves);
    // Forth again: qrvreplace puts the clean back in one run, byte for byte.
    const RunResult forth = run(QRVREPLACE_PATH, s, kLaterClock);
    EXPECT_EQ(forth.status, 0) << forth.out;
    EXPECT_EQ(readFile(s.file("Qrvdata.sds")), s.clean);
    EXPECT_FALSE(fileExists(s.file("Qrvdata.out")));
    if (!s.autosave.empty()) {
      EXPECT_EQ(readFile(s.saved("Qrvdata.sds")), s.clean);
    }
  }
}

// A link under a scratch name is never a save of the server's to keep: it
// is removed in either folder, what it reaches untouched, and the run goes
// back.
TEST(Restore, ALinkUnderAScratchNameIsRemoved) {
  const struct {
    const char* name;
    bool autosaveFolder;
    const char* scratch;
    bool dangling;
  } kCases[] = {
      {"Qrvdata.sds.tmp to a file", false, "Qrvdata.sds.tmp", false},
      {"Qrvdata.sds.tmp to nothing", false, "Qrvdata.sds.tmp", true},
      {"Qrvdata.sds.tmp.tmp to a file", false, "Qrvdata.sds.tmp.tmp", false},
      {"the autosave's Qrvdata.sds.tmp to a file", true, "Qrvdata.sds.tmp", false},
      {"the autosave's Qrvdata.sds.tmp.tmp to nothing", true, "Qrvdata.sds.tmp.tmp", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s;
    makeScene(s, Layout::kFile);
    const std::string victim = s.root.path + "/victim";
    const Bytes kept = gen::generateDatabase(gen::smallShape(25));
    if (!c.dangling) writeFile(victim, kept);
    const std::string link = c.autosaveFolder ? s.saved(c.scratch) : s.file(c.scratch);
    fs::create_symlink(victim, link);
    const RunResult r = restore(s);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    expectGoneBack(s);
    if (c.dangling) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    } else {
      EXPECT_EQ(readFile(victim), kept);
    }
  }
}

TEST(Restore, BackAndForthTwiceIsByteExact) {
  Scene s;
  makeScene(s, Layout::kFile);
  const Files cleanDb = filesIn(s.db), cleanSaves = filesIn(s.autosave);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(restore(s).status, 0);
    expectGoneBack(s);
    const RunResult forth = run(QRVREPLACE_PATH, s, kLaterClock);
    ASSERT_EQ(forth.status, 0) << forth.out;
    EXPECT_EQ(filesIn(s.db), cleanDb);
    EXPECT_EQ(filesIn(s.autosave), cleanSaves);
  }
}

// What comes back takes the owner and mode of the file it replaces, which
// the server has the rights to; the backups keep theirs.
TEST(Restore, WhatComesBackKeepsTheOwnerAndModeOfWhatItReplaces) {
  Scene s;
  makeScene(s, Layout::kFile);
  const bool root = geteuid() == 0;
  for (const auto& [path, mode] :
       {std::pair{s.file("Qrvdata.sds"), 0640}, std::pair{s.saved("Qrvdata.sds"), 0600}}) {
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
  }
  const RunResult r = restore(s);
  ASSERT_EQ(r.status, 0) << r.out;
  expectGoneBack(s);
  for (const auto& [path, mode] :
       {std::pair{s.file("Qrvdata.sds"), 0640}, std::pair{s.saved("Qrvdata.sds"), 0600}}) {
    SCOPED_TRACE(path);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode));
    if (root) {
      EXPECT_EQ(info.st_uid, 65534u);
    }
  }
  struct stat backup {};
  ASSERT_EQ(stat(s.file(kBackup).c_str(), &backup), 0);
  EXPECT_EQ(backup.st_uid, geteuid());
}

// The server ran on the clean and saved; a second cleaning followed. The
// newest backup goes back, and the autosave's of the same run.
TEST(Restore, AfterTwoCleaningsTheNewestGoesBack) {
  Scene s;
  makeScene(s, Layout::kFile);
  const Bytes firstOld = s.oldDb, firstAutosave = s.oldAutosave;
  s.oldDb = gen::generateDatabase(gen::smallShape(23));
  s.oldAutosave = gen::generateDatabase(gen::smallShape(24));
  writeFile(s.file("Qrvdata.sds"), s.oldDb);
  writeFile(s.saved("Qrvdata.sds"), s.oldAutosave);
  clean(s, kSecondClock);
  const RunResult r = run(QRVRESTORE_PATH, s, kSecondClock);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Info:   The newest backup is " + std::string(kSecondBackup)),
            std::string::npos);
  expectGoneBack(s, kSecondBackup, {{kBackup, firstOld}});
  EXPECT_EQ(readFile(s.saved(kBackup)), firstAutosave);
}

// Back and forth with a server that saved Qrvdata.sds and not its
// autosave: the second cleaning finds the autosave as the first one's backup
// holds it, and backs it up again under its own stamp, so that going back
// pairs the two backups of that run and puts the autosave back.
TEST(Restore, AnAutosaveTheServerDidNotRewriteGoesBackAfterTheSecondCleaning) {
  Scene s;
  makeScene(s, Layout::kFile);
  ASSERT_EQ(restore(s).status, 0);
  const Bytes firstOld = s.oldDb;
  s.oldDb = gen::generateDatabase(gen::smallShape(23));
  writeFile(s.file("Qrvdata.sds"), s.oldDb);
  fs::remove(s.file("Qrvdata.out"));
  clean(s, kSecondClock);
  EXPECT_EQ(readFile(s.saved(kSecondBackup)), s.oldAutosave);
  const RunResult r = run(QRVRESTORE_PATH, s, kSecondClock);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Info:   That cleaning's backup of the autosave folder's Qrvdata.sds is\n"
                       "        " +
                       s.autosave + "/" + kSecondBackup),
            std::string::npos)
      << r.out;
  expectGoneBack(s, kSecondBackup, {{kBackup, firstOld}});
  EXPECT_EQ(readFile(s.saved(kBackup)), s.oldAutosave);
}

// Two database folders beside one autosave folder: the other folder's
// cleaning backed up this one's clean there, and went back to it. That
// backup is newer than this cleaning's, but holds this cleaning's clean,
// which no autosave was before it: the autosave this cleaning found goes
// back, not that clean.
TEST(Restore, ASharedAutosaveFolderPairsTheBackupOfThisCleaning) {
  Scene s;
  makeScene(s, Layout::kFile);
  const std::string other = s.root.path + "/other";
  fs::create_directories(other);
  writeFile(other + "/Qrvdata.sds", gen::generateDatabase(gen::smallShape(26)));
  const Seams seams = withClock("1797262272");  // a minute after the first cleaning
  for (const char* program : {QRVCLEAN_PATH, QRVSETCOUNT_PATH, QRVREPLACE_PATH}) {
    const RunResult r = runProgram(program, other, {.args = {}, .seams = seams});
    ASSERT_EQ(r.status, 0) << program << "\n" << r.out;
  }
  ASSERT_EQ(readFile(s.saved("Qrvdata.sds.2026-12-14_15-31-12.bak")), s.clean);
  const RunResult back =
      runProgram(QRVRESTORE_PATH, other, {.args = {}, .seams = withClock(kLaterClock)});
  ASSERT_EQ(back.status, 0) << back.out;
  ASSERT_EQ(readFile(s.saved("Qrvdata.sds")), s.clean);
  const RunResult r = restore(s);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Info:   That cleaning's backup of the autosave folder's Qrvdata.sds is\n"
                       "        " +
                       s.autosave + "/" + kBackup),
            std::string::npos)
      << r.out;
  expectGoneBack(s);
  EXPECT_EQ(readFile(s.saved("Qrvdata.sds.2026-12-14_15-31-12.bak")), s.clean);
}

// The check for a writer, asked of each file that goes back, cannot be made
// for a file of another user, nor on a disk without leases. The clean goes
// once the backup's copy takes its name, so a server of another user still
// running would save into no file: that run is refused, nothing changed. On
// a disk without leases the run says so before its first change, for each
// file, and goes back.
TEST(Restore, AWriterCheckThatCannotBeMadeIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files another user";
  const std::string line =
      "Info:   Couldn't check whether another program (the server?) has open to write ";
  const std::string noLeases =
      "\n        Its disk cannot tell (it keeps no leases). Make sure the server is stopped.\n";
  const struct {
    const char* name;
    bool databaseOurs;  // Qrvdata.sds belongs to the run's user
    bool autosaveOurs;
    bool noLeases;
    std::vector<std::string> said;  // each once, %s for the autosave folder
    const char* refused;            // the refusal's lines, or none: it goes back
    int status;
  } kCases[] = {
      {"Qrvdata.sds of another user",
       false,
       true,
       false,
       {},
       "Fatal:  Couldn't check whether another program (the server?) has Qrvdata.sds open\n"
       "        to write: this user does not own it. A server still running would save into\n"
       "        the cleaned database after it is replaced, and that save would be lost, so\n"
       "        nothing was changed. Stop the server, and run this as the file's owner or as\n"
       "        an administrator.\n",
       -4},
      {"the autosave of another user",
       true,
       false,
       false,
       {},
       "Fatal:  Couldn't check whether another program (the server?) has the autosave\n"
       "        folder's Qrvdata.sds open to write: this user does not own it. A server still\n"
       "        running would save into the cleaned database after it is replaced, and that\n"
       "        save would be lost, so nothing was changed. Stop the server, and run this as\n"
       "        the file's owner or as an administrator.\n",
       -7},
      {"a disk without leases",
       true,
       true,
       true,
       {line + "Qrvdata.sds" + noLeases, line + "%s/Qrvdata.sds" + noLeases},
       nullptr,
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s;
    makeScene(s, Layout::kFile);
    ASSERT_EQ(chmod(s.root.path.c_str(), 0755), 0);
    for (const std::string& folder : {s.db, s.root.path + "/saves", s.autosave}) {
      ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    }
    if (c.databaseOurs) {
      ASSERT_EQ(chown(s.file("Qrvdata.sds").c_str(), 65534, 65534), 0);
    }
    if (c.autosaveOurs) {
      ASSERT_EQ(chown(s.saved("Qrvdata.sds").c_str(), 65534, 65534), 0);
    }
    const Files db = filesIn(s.db), saves = filesIn(s.autosave);
    Seams seams = withClock(kLaterClock);
    if (c.noLeases) seams.emplace_back("QRV_NO_LEASE", "1");
    const RunResult r =
        runProgram(QRVRESTORE_PATH, s.db, {.args = {}, .asNobody = true, .seams = seams});
    fs::remove(s.file("qrvrestore"));  // the copy nobody ran
    EXPECT_EQ(r.status, c.status & 0xFF) << r.out;
    const size_t firstChange = r.out.find("Info:   The cleaned database written");
    for (const std::string& said : c.said) {
      const size_t at = r.out.find(fill(said, s));
      EXPECT_NE(at, std::string::npos) << r.out;
      EXPECT_LT(at, firstChange) << r.out;
    }
    size_t lines = 0;
    for (size_t at = 0; (at = r.out.find(line, at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, c.said.size()) << r.out;
    if (c.refused) {
      const std::string end = std::string(c.refused) + "Fatal:  Error (" +
                              std::to_string(c.status) +
                              ") encountered. Shutting down.\n\nPress any key to exit...";
      EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
      EXPECT_EQ(filesIn(s.db), db);
      EXPECT_EQ(filesIn(s.autosave), saves);
      continue;
    }
    expectGoneBack(s);
  }
}

// A file that goes back held open to write (a server still running) is
// refused with its own line, whichever folder it is in, nothing changed.
TEST(Restore, AFileHeldOpenToWriteIsRefused) {
  const struct {
    const char* name;
    bool autosave;
    const char* lines;
    int status;
  } kCases[] = {
      {"Qrvdata.sds", false,
       "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).\n"
       "        Nothing was changed. Stop the server, then run this again.\n",
       -4},
      {"the autosave", true,
       "Fatal:  The autosave folder's Qrvdata.sds is open in another program that may write to\n"
       "        it (the server?). Nothing was changed. Stop the server, then run this again.\n",
       -7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s;
    makeScene(s, Layout::kFile);
    const Files db = filesIn(s.db), saves = filesIn(s.autosave);
    const int writer =
        open((c.autosave ? s.saved("Qrvdata.sds") : s.file("Qrvdata.sds")).c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const RunResult r = restore(s);
    close(writer);
    const std::string end = std::string(c.lines) + "Fatal:  Error (" + std::to_string(c.status) +
                            ") encountered. Shutting down.\n\nPress any key to exit...";
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
    EXPECT_EQ(r.status, c.status & 0xFF);
    EXPECT_EQ(filesIn(s.db), db);
    EXPECT_EQ(filesIn(s.autosave), saves);
  }
}

// ---- Refused: nothing changes ----

void saveInPlace(const std::string& path) {
  Bytes bytes = readFile(path);
  bytes[bytes.size() - 8] ^= 0x5A;
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
  setTime(path, kSavedTime);
}

void saveByRename(const std::string& path) {
  Bytes bytes = readFile(path);
  bytes[bytes.size() - 8] ^= 0x5A;
  writeFile(path + ".new", bytes);
  setTime(path + ".new", kSavedTime);
  fs::rename(path + ".new", path);
}

constexpr char kSavedSinceEnd[] =
    ").\n"
    "        Going back would throw that away, so nothing was changed (see the guide).\n";

TEST(Restore, RefusalsChangeNothing) {
  const struct {
    const char* name;
    Layout layout;
    void (*prepare)(Scene&);
    const char* lines;  // the run's last lines before its error line
    int status;
    bool held = false;  // the folder held by another run
    Seams seams = {};
  } kCases[] = {
      {"no backup", Layout::kFile, [](Scene& s) { fs::remove(s.file(kBackup)); },
       "Fatal:  There is no backup of Qrvdata.sds in this folder, so there is nothing to go\n"
       "        back to. Nothing was changed.\n",
       -1},
      // Its only backup moved away and a link to it put under its name.
      {"the only backup a link", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.file(kBackup), s.root.path + "/elsewhere");
         fs::create_symlink(s.root.path + "/elsewhere", s.file(kBackup));
       },
       "Fatal:  No backup of Qrvdata.sds in this folder is a file of its own: each name of\n"
       "        one is a link (a symbolic link or a junction), a folder or a device, which is\n"
       "        never put back. Nothing was changed. Put the backup itself under its name,\n"
       "        then run this again.\n",
       -1},
      {"the server saved Qrvdata.sds in place", Layout::kFile,
       [](Scene& s) { saveInPlace(s.file("Qrvdata.sds")); },
       "Fatal:  Qrvdata.sds is not the cleaned database of that backup: the server has\n"
       "        saved into it since (it was last written 2026-12-14 16:30:00",
       -3},
      {"the server saved Qrvdata.sds by a rename", Layout::kFile,
       [](Scene& s) { saveByRename(s.file("Qrvdata.sds")); },
       "Fatal:  Qrvdata.sds is not the cleaned database of that backup: the server has\n"
       "        saved into it since (it was last written 2026-12-14 16:30:00",
       -3},
      {"the server saved the autosave in place", Layout::kFile,
       [](Scene& s) { saveInPlace(s.saved("Qrvdata.sds")); },
       "Fatal:  The autosave folder's Qrvdata.sds is not the cleaned database: the server\n"
       "        has saved there since (it was last written 2026-12-14 16:30:00",
       -6},
      {"the server saved the autosave by a rename", Layout::kFile,
       [](Scene& s) { saveByRename(s.saved("Qrvdata.sds")); },
       "Fatal:  The autosave folder's Qrvdata.sds is not the cleaned database: the server\n"
       "        has saved there since (it was last written 2026-12-14 16:30:00",
       -6},
      {"the server saved an autosave that the cleaning found missing", Layout::kNoFile,
       [](Scene& s) { saveByRename(s.saved("Qrvdata.sds")); },
       "Fatal:  The autosave folder's Qrvdata.sds is not the cleaned database: the server\n"
       "        has saved there since (it was last written 2026-12-14 16:30:00",
       -6},
      // A newer backup of another world: Qrvdata.sds is not its clean, and
      // was written before it was made.
      {"Qrvdata.sds is not the clean of the newest backup", Layout::kFile,
       [](Scene& s) {
         writeFile(s.file("Qrvdata.sds.2026-12-14_15-40-00.bak"),
                   gen::generateDatabase(gen::smallShape(25)));
         setTime(s.file("Qrvdata.sds"), kOldTime);
       },
       "Fatal:  Qrvdata.sds is neither that backup nor that backup cleaned with its count\n"
       "        set (it was last written 2026-12-01 10:00:00",
       -3},
      {"Qrvdata.sds is a link", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.file("Qrvdata.sds"), s.root.path + "/elsewhere");
         fs::create_symlink(s.root.path + "/elsewhere", s.file("Qrvdata.sds"));
       },
       "Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not a database of\n"
       "        its own, so it cannot be checked before it is replaced. Nothing was changed.\n",
       -4},
      {"Qrvdata.out is a link", Layout::kFile,
       [](Scene& s) { fs::create_symlink(s.file("Qrvdata.sds"), s.file("Qrvdata.out")); },
       "Fatal:  Qrvdata.out is a link (a symbolic link or a junction). Going back keeps the\n"
       "        cleaned database under that name. Nothing was changed; move it away, then\n"
       "        run this again.\n",
       -5},
      {"the autosave is a link", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.saved("Qrvdata.sds"), s.root.path + "/elsewhere");
         fs::create_symlink(s.root.path + "/elsewhere", s.saved("Qrvdata.sds"));
       },
       "Fatal:  The autosave folder's Qrvdata.sds, or its backup, is a link (a symbolic\n"
       "        link or a junction), not a file of its own. Nothing was changed.\n",
       -7},
      {"Qrvdata.out already there", Layout::kFile,
       [](Scene& s) {
         writeFile(s.file("Qrvdata.out"), gen::generateDatabase(gen::smallShape(25)));
       },
       "Fatal:  Qrvdata.out is there, and it is not the cleaned database of that backup.\n"
       "        Going back keeps the cleaned database under that name. Nothing was changed;\n"
       "        move Qrvdata.out away, then run this again.\n",
       -5},
      {"a scratch file that is not the run's own", Layout::kFile,
       [](Scene& s) {
         writeFile(s.file("Qrvdata.sds.tmp"), gen::generateDatabase(gen::smallShape(25)));
       },
       "Fatal:  Qrvdata.sds.tmp is there, and it is neither that backup nor its clean: it\n"
       "        may be a save of the server's that an earlier run could not put back.\n"
       "        Nothing was changed. Rename it to Qrvdata.sds yourself if it is that save\n"
       "        (see the guide), or move it away; then run this again.\n",
       -3},
      // The same in the autosave folder, where a run that could not swap a
      // save back leaves it.
      {"a scratch file in the autosave folder that is not the run's own", Layout::kFile,
       [](Scene& s) {
         writeFile(s.saved("Qrvdata.sds.tmp"), gen::generateDatabase(gen::smallShape(25)));
       },
       "Fatal:  The autosave folder's Qrvdata.sds.tmp is there, and it is neither the\n"
       "        cleaned database nor a backup there: it may be a save of the server's that\n"
       "        an earlier run could not put back. Nothing was changed. Rename it to\n"
       "        Qrvdata.sds yourself if it is that save (see the guide), or move it away;\n"
       "        then run this again.\n",
       -6},
      {"the folder held by another run", Layout::kFile, [](Scene&) {},
       "Fatal:  Another program holds this folder, most likely a second qrvclean,\n"
       "        qrvsetcount, qrvreplace or qrvrestore. Nothing was read or written. Wait for\n"
       "        it to end, then run this again.\n",
       -4, true},
      // The disk of either folder short of room for the clean and the copies.
      {"a full disk",
       Layout::kFile,
       [](Scene&) {},
       "Fatal:  Not enough room on the disk of the folder below: it has 1000 bytes\n"
       "        free, and going back needs ",
       -8,
       false,
       {{"QRV_FREE_SPACE", "1000"}}},
      // A link under the newest backup's name is no backup: the real one
      // is the newest, and Qrvdata.sds is not its clean.
      {"a link under a newer backup's name", Layout::kFile,
       [](Scene& s) {
         writeFile(s.root.path + "/elsewhere", gen::generateDatabase(gen::smallShape(25)));
         fs::create_symlink(s.root.path + "/elsewhere",
                            s.file("Qrvdata.sds.2026-12-14_15-40-00.bak"));
         saveInPlace(s.file("Qrvdata.sds"));
       },
       "Info:   The newest backup is Qrvdata.sds.2026-12-14_15-30-12.bak.\n", -3},
      // Nor is a folder.
      {"a folder under a newer backup's name", Layout::kFile,
       [](Scene& s) {
         fs::create_directory(s.file("Qrvdata.sds.2026-12-14_15-40-00.bak"));
         saveInPlace(s.file("Qrvdata.sds"));
       },
       "Info:   The newest backup is Qrvdata.sds.2026-12-14_15-30-12.bak.\n", -3},
      // Under the name of the autosave's backup of that cleaning, a link or
      // a folder says nothing of what the autosave was: neither an older
      // backup nor none is taken for it.
      {"a link under the autosave's backup's name", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.saved(kBackup), s.root.path + "/elsewhere");
         fs::create_symlink(s.root.path + "/elsewhere", s.saved(kBackup));
       },
       "Fatal:  The autosave folder's Qrvdata.sds, or its backup, is a link (a symbolic\n"
       "        link or a junction), not a file of its own. Nothing was changed.\n",
       -7},
      {"a link under the autosave's backup's name, an older backup beside it", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.saved(kBackup), s.saved("Qrvdata.sds.2026-12-01_10-00-00.bak"));
         fs::create_symlink(s.root.path + "/elsewhere", s.saved(kBackup));
       },
       "Fatal:  The autosave folder's Qrvdata.sds, or its backup, is a link (a symbolic\n"
       "        link or a junction), not a file of its own. Nothing was changed.\n",
       -7},
      // The autosave folder reached through a link is somewhere else.
      {"the autosave folder is a link", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.autosave, s.root.path + "/elsewhere");
         fs::create_directory_symlink(s.root.path + "/elsewhere", s.autosave);
       },
       "Fatal:  The autosave folder, or the saves folder that holds it, is a link (a\n"
       "        symbolic link or a junction). Links are never followed, so nothing was\n"
       "        changed. Put the folder itself there in place of the link, then run this\n"
       "        again.\n",
       -7},
      {"the saves folder is a link", Layout::kFile,
       [](Scene& s) {
         fs::rename(s.root.path + "/saves", s.root.path + "/elsewhere");
         fs::create_directory_symlink("elsewhere", s.root.path + "/saves");
       },
       "Fatal:  The autosave folder, or the saves folder that holds it, is a link (a\n"
       "        symbolic link or a junction). Links are never followed, so nothing was\n"
       "        changed. Put the folder itself there in place of the link, then run this\n"
       "        again.\n",
       -7},
      {"the autosave's backup cut short", Layout::kFile,
       [](Scene& s) { fs::resize_file(s.saved(kBackup), s.oldAutosave.size() / 2); },
       "Fatal:  That backup is not a whole database: its header's object count is not the\n"
       "        count of its objects (it was cut short, or it is no server's file). Nothing\n"
       "        was changed.\n",
       -7},
      {"the autosave's backup empty", Layout::kFile,
       [](Scene& s) { fs::resize_file(s.saved(kBackup), 0); },
       "Fatal:  That backup is not a whole database: its header's object count is not the\n"
       "        count of its objects (it was cut short, or it is no server's file). Nothing\n"
       "        was changed.\n",
       -7},
      {"a folder under a backup's name in the autosave folder", Layout::kNoFile,
       [](Scene& s) { fs::create_directory(s.saved("Qrvdata.sds.2026-12-14_15-40-00.bak")); },
       "Fatal:  Couldn't read the autosave folder's Qrvdata.sds or its backup whole (a\n"
       "        folder, a device, no permission, or held by another program), so it cannot\n"
       "        be checked. Nothing was changed.\n",
       -7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene s;
    makeScene(s, c.layout);
    c.prepare(s);
    const Files db = filesIn(s.db), saves = filesIn(s.autosave);
    RunResult r;
    if (c.held) {
      const int fd = open(s.db.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
      r = restore(s, c.seams);
      close(fd);
    } else {
      r = restore(s, c.seams);
    }
    const bool savedSince = c.status == -3 || c.status == -6;
    const std::string end =
        std::string(c.lines) +
        (savedSince && std::string(c.lines).back() != '\n' ? kSavedSinceEnd : "") +
        "Fatal:  Error (" + std::to_string(c.status) +
        ") encountered. Shutting down.\n\nPress any key to exit...";
    if (std::string(c.lines).rfind("Info:", 0) == 0) {
      EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
    } else if (c.status == -8) {
      EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
    } else {
      EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
    }
    EXPECT_EQ(r.status, c.status & 0xFF);
    EXPECT_EQ(filesIn(s.db), db);
    EXPECT_EQ(filesIn(s.autosave), saves);
  }
}

// ---- Failures after the first change, and a kill at each step ----

// What must hold whatever stopped a run: each name a whole database, the
// backups as they were, the clean in Qrvdata.out or in Qrvdata.sds.
void expectWhole(const Scene& s) {
  const Files db = filesIn(s.db);
  ASSERT_EQ(db.count("Qrvdata.sds"), 1u);
  const Bytes& sds = db.at("Qrvdata.sds");
  EXPECT_TRUE(sds == s.oldDb || sds == s.clean) << "Qrvdata.sds is neither";
  const bool outIsClean = db.count("Qrvdata.out") == 1 && db.at("Qrvdata.out") == s.clean;
  EXPECT_TRUE(outIsClean || sds == s.clean) << "the clean is lost";
  if (db.count("Qrvdata.out") == 1) {
    EXPECT_EQ(db.at("Qrvdata.out"), s.clean);
  }
  EXPECT_EQ(db.at(kBackup), s.oldDb) << "the backup changed";
  if (s.autosave.empty()) return;
  const Files saves = filesIn(s.autosave);
  if (!s.oldAutosave.empty()) {
    EXPECT_EQ(saves.at(kBackup), s.oldAutosave) << "the autosave's backup changed";
  }
  if (saves.count("Qrvdata.sds") == 1) {
    const Bytes& saved = saves.at("Qrvdata.sds");
    EXPECT_TRUE(saved == s.clean || (!s.oldAutosave.empty() && saved == s.oldAutosave))
        << "the autosave is neither";
  } else {
    EXPECT_TRUE(s.oldAutosave.empty()) << "the autosave is missing";
  }
}

TEST(Restore, KilledAtEveryStepThenRunAgain) {
  const struct {
    const char* name;
    Layout layout;
    Seams seams;
  } kCases[] = {
      {"with an autosave", Layout::kFile, {}},
      {"the autosave missing at the cleaning", Layout::kNoFile, {}},
      {"without an exchange", Layout::kFile, {{"QRV_FAIL_EXCHANGE", "EINVAL"}}},
  };
  for (const auto& c : kCases) {
    int killed = 0;
    for (int n = 1; n < 200; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", killed before change " + std::to_string(n));
      Scene s;
      makeScene(s, c.layout);
      Seams seams = c.seams;
      seams.emplace_back("QRV_KILL_AT", std::to_string(n));
      const RunResult r = restore(s, seams);
      if (r.status == 0) {
        expectGoneBack(s);
        break;
      }
      ASSERT_EQ(r.status, -9) << r.out;
      ++killed;
      expectWhole(s);
      const RunResult again = restore(s, c.seams);
      EXPECT_EQ(again.status, 0) << again.out;
      expectGoneBack(s);
    }
    EXPECT_GT(killed, 8) << c.name << ": the kills reached too few steps";
  }
}

// A step that fails says what stands; the run again, once the cause is
// mended, finishes. A save at the last moment is swapped back and kept.
TEST(Restore, AFailureLeavesWhatItSays) {
  const char* const kState =
      "        The backups are as they were.\n"
      "        Run this again once the cause is mended: it finishes the "
      "job.\n";
  const struct {
    const char* name;
    Seams seams;
    const char* lines;  // from the cause to the state's last lines, %s: the autosave folder
    int status;
    bool saved = false;  // the server saved: the run again refuses to go back over it
    bool autosave = false;
    Layout layout = Layout::kFile;
    bool readOnly = false;  // the database folder may not be written (run as nobody)
  } kCases[] = {
      {"a full disk under Qrvdata.out",
       {{"QRV_FAIL_WRITE", "ENOSPC"}},
       "Fatal:  Couldn't write Qrvdata.out.tmp: No space left on device.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is still the cleaned database.\n",
       -10},
      {"a full disk under the autosave's copy",
       {{"QRV_FAIL_WRITE", "ENOSPC"}, {"QRV_NEW_FILE", "Auto Save/Qrvdata.sds.tmp.tmp"}},
       "Fatal:  Couldn't write %s/Qrvdata.sds.tmp.tmp: No space left on device.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is still the cleaned database.\n",
       -11},
      {"a read-only database folder",
       {},
       "Fatal:  Couldn't create Qrvdata.out.tmp: Permission denied.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is still the cleaned database.\n",
       -10,
       false,
       false,
       Layout::kFile,
       true},
      {"the autosave's swap fails",
       {{"QRV_FAIL_CALL", "rename"}, {"QRV_NEW_FILE", "Auto Save/Qrvdata.sds.tmp"}},
       "Fatal:  Couldn't put the backup's copy in place of\n"
       "        %s/Qrvdata.sds: Input/output error.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is still the cleaned database.\n",
       -11},
      {"the database's swap fails",
       {{"QRV_FAIL_CALL", "rename"}, {"QRV_NEW_FILE", "Qrvdata.sds.tmp"}},
       "Fatal:  Couldn't put the backup's copy in place of\n"
       "        Qrvdata.sds: Input/output error.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n",
       -12,
       false,
       false,
       Layout::kNoFolder},
      {"a save in place at the last moment",
       {{"QRV_MOVE_INPUT_AT", "swap-database"}, {"QRV_MOVE_INPUT", "inplace"}},
       "Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at\n"
       "        the last moment. It is left as it is. Stop the server, then run this again.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the old autosave again.\n",
       -9,
       true},
      {"a save by a rename at the last moment",
       {{"QRV_MOVE_INPUT_AT", "swap-database"}, {"QRV_MOVE_INPUT", "replace"}},
       "Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at\n"
       "        the last moment. It is left as it is. Stop the server, then run this again.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the old autosave again.\n",
       -9,
       true},
      // The save lands just after the exchange, on the copy's new name: it
      // stays, and neither the swap back nor a removal takes it away.
      {"a save by a rename just after the database's swap",
       {{"QRV_MOVE_INPUT_AT", "swapped-database"}, {"QRV_MOVE_INPUT", "replace"}},
       "Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at\n"
       "        the last moment. It is left as it is. Stop the server, then run this again.\n"
       "        Qrvdata.sds is the file saved under its name at the last moment.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the old autosave again.\n",
       -9,
       true},
      {"a save by a rename just after the autosave's swap",
       {{"QRV_MOVE_INPUT_AT", "swapped-autosave"},
        {"QRV_MOVE_INPUT", "replace"},
        {"QRV_MOVE_FILE", "../saves/Auto Save/Qrvdata.sds"}},
       "Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is\n"
       "        running, or saved at the last moment. It is left as it is. Stop the server,\n"
       "        then run this again.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the file saved under its name at the\n"
       "        last moment.\n",
       -9,
       true,
       true},
      // Or while the file it swapped out is checked, which reads it whole.
      {"a save by a rename as the database's swapped-out file is checked",
       {{"QRV_MOVE_INPUT_AT", "checking-database"}, {"QRV_MOVE_INPUT", "replace"}},
       "Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at\n"
       "        the last moment. It is left as it is. Stop the server, then run this again.\n"
       "        Qrvdata.sds is the file saved under its name at the last moment.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the old autosave again.\n",
       -9,
       true},
      {"a save by a rename as the autosave's swapped-out file is checked",
       {{"QRV_MOVE_INPUT_AT", "checking-autosave"},
        {"QRV_MOVE_INPUT", "replace"},
        {"QRV_MOVE_FILE", "../saves/Auto Save/Qrvdata.sds"}},
       "Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is\n"
       "        running, or saved at the last moment. It is left as it is. Stop the server,\n"
       "        then run this again.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the file saved under its name at the\n"
       "        last moment.\n",
       -9,
       true,
       true},
      {"the database held open to write at the last moment",
       {{"QRV_MOVE_INPUT_AT", "swap-database"}, {"QRV_MOVE_INPUT", "hold"}},
       "Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at\n"
       "        the last moment. It is left as it is. Stop the server, then run this again.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is the old autosave again.\n",
       -9},
      {"an autosave saved at the last moment",
       {{"QRV_MOVE_INPUT_AT", "swap-autosave"},
        {"QRV_MOVE_INPUT", "inplace"},
        {"QRV_MOVE_FILE", "../saves/Auto Save/Qrvdata.sds"}},
       "Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is\n"
       "        running, or saved at the last moment. It is left as it is. Stop the server,\n"
       "        then run this again.\n"
       "        Qrvdata.sds is still the cleaned database.\n"
       "        Qrvdata.out holds the cleaned database.\n"
       "        The autosave folder's Qrvdata.sds is still the cleaned database.\n",
       -9,
       true,
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.readOnly && geteuid() != 0) continue;  // nobody to run it as
    Scene s;
    makeScene(s, c.layout);
    if (c.readOnly) {
      fs::permissions(s.root.path, fs::perms::all);
      fs::permissions(s.db, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
      // The server's files are the runner's: another user's clean is refused before.
      for (const std::string& file : {s.file("Qrvdata.sds"), s.saved("Qrvdata.sds")}) {
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
      }
    }
    const RunResult r =
        c.readOnly ? runProgram(QRVRESTORE_PATH, s.db,
                                {.args = {}, .asNobody = true, .seams = withClock(kLaterClock)})
                   : restore(s, c.seams);
    if (c.readOnly) {
      fs::permissions(s.db, fs::perms::owner_all);
      fs::remove(s.file("qrvrestore"));  // the copy nobody ran
    }
    const std::string end = fill(c.lines, s) + kState + "Fatal:  Error (" +
                            std::to_string(c.status) +
                            ") encountered. Shutting down.\n\nPress any key to exit...";
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
    EXPECT_EQ(r.status, c.status & 0xFF);
    EXPECT_FALSE(fileExists(s.file("Qrvdata.sds.tmp")));
    EXPECT_FALSE(fileExists(s.saved("Qrvdata.sds.tmp")));
    if (!c.saved) {
      expectWhole(s);
      const RunResult again = restore(s);
      EXPECT_EQ(again.status, 0) << again.out;
      expectGoneBack(s);
      continue;
    }
    // The save stands under its name, and the run again will not go back
    // over it.
    const std::string savedPath = c.autosave ? s.saved("Qrvdata.sds") : s.file("Qrvdata.sds");
    const Bytes save = readFile(savedPath);
    EXPECT_NE(save, s.clean);
    EXPECT_NE(save, c.autosave ? s.oldAutosave : s.oldDb);
    EXPECT_EQ(readFile(s.file(kBackup)), s.oldDb);
    EXPECT_EQ(readFile(s.file("Qrvdata.out")), s.clean);
    const RunResult again = restore(s);
    EXPECT_EQ(again.status, (c.autosave ? -6 : -3) & 0xFF) << again.out;
    EXPECT_EQ(readFile(savedPath), save);
  }
}

// A name the run checked is moved away and a symbolic link to it put in its
// place just before the database's swap (QRV_MOVE_INPUT=link): the backup's
// copy, or Qrvdata.sds itself. The swap is undone and said, no name the run
// gave is a link, and with the moved file put back a run again goes back.
TEST(Restore, ANameSwappedForALinkIsUndoneAndSaid) {
  // The last: Qrvdata.sds taken by a link while the clean swapped out is
  // checked; swapped back, the link under the copy's name is said, and
  // goes as any link there.
  const struct {
    const char* point;
    const char* moved;
    const char* said;
  } kCases[] = {{"swap-database", "Qrvdata.sds.tmp", "Qrvdata.sds.tmp"},
                {"swap-database", "Qrvdata.sds", "Qrvdata.sds"},
                {"checking-database", "Qrvdata.sds", "Qrvdata.sds.tmp"}};
  for (const auto& c : kCases) {
    const char* moved = c.moved;
    const bool checking = std::string(c.point) == "checking-database";
    SCOPED_TRACE(std::string(c.point) + " " + moved);
    Scene s;
    makeScene(s, Layout::kFile);
    const RunResult r = restore(
        s, {{"QRV_MOVE_INPUT_AT", c.point}, {"QRV_MOVE_INPUT", "link"}, {"QRV_MOVE_FILE", moved}});
    const std::string end =
        std::string(
            "Fatal:  Another program moved a file this run had checked away, and put a link\n"
            "        (a symbolic link or a junction) in its place: ") +
        c.said +
        "\n"
        "        Links are never followed, and that step was undone. Find that program, let\n"
        "        it end, then run this again.\n"
        "        Qrvdata.sds is still the cleaned database.\n"
        "        Qrvdata.out holds the cleaned database.\n"
        "        The autosave folder's Qrvdata.sds is the old autosave again.\n"
        "        The backups are as they were.\n"
        "        Run this again once the cause is mended: it finishes the job.\n"
        "Fatal:  Error (-9) encountered. Shutting down.\n\nPress any key to exit...";
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), end.size())), end) << r.out;
    EXPECT_EQ(r.status, -9 & 0xFF);
    const std::string away = s.file(std::string(moved) + ".moved");
    Files db = {{"Qrvdata.out", s.clean}, {kBackup, s.oldDb}};
    if (checking) {
      db["Qrvdata.sds"] = s.clean;
      db["Qrvdata.sds.moved"] = s.oldDb;
    } else if (std::string(moved) == "Qrvdata.sds") {
      db["Qrvdata.sds"] = Bytes{'-', '>'};
      db["Qrvdata.sds.moved"] = s.clean;
    } else {
      db["Qrvdata.sds"] = s.clean;
      db["Qrvdata.sds.tmp.moved"] = s.oldDb;
    }
    EXPECT_EQ(filesIn(s.db), db);
    // The other program's doing undone by hand: the run again goes back.
    if (checking) {
      fs::remove(away);
    } else if (std::string(moved) == "Qrvdata.sds") {
      fs::remove(s.file("Qrvdata.sds"));
      fs::rename(away, s.file("Qrvdata.sds"));
    } else {
      fs::remove(away);
    }
    const RunResult again = restore(s);
    EXPECT_EQ(again.status, 0) << again.out;
    expectGoneBack(s);
  }
}

}  // namespace
}  // namespace qrv::test
