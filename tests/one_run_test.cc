// One run at a time in a database folder: a run of any of the four programs
// holds the folder from its start to its end, and a second one started there
// meanwhile refuses at once, with its line and its code, and reads and writes
// nothing; the first then finishes as if alone. The system frees the folder
// however its holder ends, a kill included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dbgen/dbgen.h"
#include "process.h"

namespace qrv::test {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Written out here, not taken from the programs, so that a changed text fails.
constexpr char kFolderInUse[] =
    "Fatal:  Another program holds this folder, most likely a second qrvclean,\n"
    "        qrvsetcount, qrvreplace or qrvrestore. Nothing was read or written. Wait for\n"
    "        it to end, then run this again.\n";
constexpr char kPrompt[] = "\nPress any key to exit...";

std::string errorLine(int code) {
  return "Fatal:  Error (" + std::to_string(code) + ") encountered. Shutting down.\n";
}

// The databases of every world: made once, by the programs themselves.
struct Databases {
  Bytes oldDb;
  Bytes oldAutosave;
  Bytes clean;         // qrvclean's, without its count
  Bytes countedClean;  // qrvsetcount's
};

const Databases& databases() {
  static const Databases made = [] {
    Databases d;
    d.oldDb = gen::generateDatabase(gen::smallShape(31));
    d.oldAutosave = gen::generateDatabase(gen::smallShape(32));
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), d.oldDb);
    EXPECT_EQ(runCleaner(dir.path).status, 0);
    d.clean = readFile(dir.file("Qrvdata.out"));
    EXPECT_EQ(runSetter(dir.path).status, 0);
    d.countedClean = readFile(dir.file("Qrvdata.out"));
    return d;
  }();
  return made;
}

// A server's folders: the database folder "db" and the autosave folder
// "saves/Auto Save" beside it, each with its Qrvdata.sds.
struct Server {
  TempDir root;
  std::string db = root.path + "/db";
  std::string autosave = root.path + "/saves/Auto Save";
};

enum class Step { kClean, kSetCount, kReplace, kRestore };

// The folders as they are before `step`: each earlier step done.
void makeServer(const Server& s, Step step) {
  const Databases& d = databases();
  fs::create_directories(s.db);
  fs::create_directories(s.autosave);
  writeFile(s.db + "/Qrvdata.sds", d.oldDb);
  writeFile(s.autosave + "/Qrvdata.sds", d.oldAutosave);
  if (step == Step::kSetCount) writeFile(s.db + "/Qrvdata.out", d.clean);
  if (step == Step::kReplace || step == Step::kRestore) {
    writeFile(s.db + "/Qrvdata.out", d.countedClean);
  }
  if (step == Step::kRestore) {
    EXPECT_EQ(runProgram(QRVREPLACE_PATH, s.db).status, 0);
  }
}

// Every file of both folders, by its path under the server, with its bytes.
std::map<std::string, Bytes> filesOf(const Server& s) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(s.root.path)) {
    const std::string path = fs::relative(entry.path(), s.root.path).string();
    files[path] = entry.is_regular_file() ? readFile(entry.path().string()) : Bytes{'/'};
  }
  return files;
}

// The names that one listing of filesOf has and the other has not, or has
// with other bytes; empty when they are the same.
std::string differences(const std::map<std::string, Bytes>& before,
                        const std::map<std::string, Bytes>& after) {
  std::string names;
  for (const auto& [path, bytes] : after) {
    const auto was = before.find(path);
    if (was == before.end()) names += " " + path + " (new)";
    if (was != before.end() && was->second != bytes) names += " " + path + " (changed)";
  }
  for (const auto& [path, bytes] : before) {
    if (after.count(path) == 0) names += " " + path + " (gone)";
  }
  return names;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// What a finished run of `step` leaves: its file, and no other new file but
// qrvreplace's backups (qrvrestore: the old files back, the clean as
// Qrvdata.out, the backups as they were).
void expectDone(const Server& s, Step step, const std::string& context) {
  SCOPED_TRACE(context);
  const Databases& d = databases();
  std::map<std::string, Bytes> files = filesOf(s);
  for (const auto& [path, bytes] : files) EXPECT_FALSE(endsWith(path, ".tmp")) << path << " left";
  if (step == Step::kRestore) {
    EXPECT_EQ(files["db/Qrvdata.sds"], d.oldDb);
    EXPECT_EQ(files["db/Qrvdata.out"], d.countedClean);
    EXPECT_EQ(files["saves/Auto Save/Qrvdata.sds"], d.oldAutosave);
  }
  if (step != Step::kReplace && step != Step::kRestore) {
    const Bytes folder = {'/'};
    const std::map<std::string, Bytes> done = {
        {"db", folder},
        {"db/Qrvdata.sds", d.oldDb},
        {"db/Qrvdata.out", step == Step::kClean ? d.clean : d.countedClean},
        {"saves", folder},
        {"saves/Auto Save", folder},
        {"saves/Auto Save/Qrvdata.sds", d.oldAutosave},
    };
    EXPECT_EQ(differences(done, files), "") << "the folders are not as the run should leave them";
    return;
  }
  if (step == Step::kReplace) {
    EXPECT_EQ(files.count("db/Qrvdata.out"), 0u);
    EXPECT_EQ(files["db/Qrvdata.sds"], d.countedClean);
    EXPECT_EQ(files["saves/Auto Save/Qrvdata.sds"], d.countedClean);
  }
  int backups = 0;
  for (const auto& [path, bytes] : files) {
    if (!endsWith(path, ".bak")) continue;
    ++backups;
    EXPECT_EQ(bytes, path.rfind("db/", 0) == 0 ? d.oldDb : d.oldAutosave) << path;
  }
  EXPECT_EQ(backups, 2);
}

struct Program {
  const char* name;
  const char* path;
  Step step;
  int refusedWith;  // the code of a run that finds the folder held
};

const Program kPrograms[] = {
    {"qrvclean", QRVCLEAN_PATH, Step::kClean, -1},
    {"qrvsetcount", QRVSETCOUNT_PATH, Step::kSetCount, -3},
    {"qrvreplace", QRVREPLACE_PATH, Step::kReplace, -5},
    {"qrvrestore", QRVRESTORE_PATH, Step::kRestore, -4},
};

// The banner of a run's transcript: up to the empty line after its rule.
std::string bannerOf(const std::string& out) {
  const size_t end = out.find("=\n\n");
  return end == std::string::npos ? std::string() : out.substr(0, end + 3);
}

// A run that found the folder held: the banner, the line, the error line,
// the prompt, nothing else.
void expectRefused(const RunResult& run, const Program& p) {
  EXPECT_EQ(run.status, p.refusedWith & 0xFF) << run.out;
  EXPECT_FALSE(bannerOf(run.out).empty()) << run.out;
  EXPECT_EQ(run.out, bannerOf(run.out) + kFolderInUse + errorLine(p.refusedWith) + kPrompt);
}

// The folder's lock, held by this process as a run holds it.
struct FolderHold {
  explicit FolderHold(const std::string& folder)
      : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock");
  }
  ~FolderHold() { close(fd); }
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  int fd;
};

TEST(OneRun, AHeldFolderIsRefusedAndLeftAsItWasThenAFreeOneIsCleaned) {
  // One server through the three steps, each first refused while held.
  Server s;
  makeServer(s, Step::kClean);
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    const std::map<std::string, Bytes> before = filesOf(s);
    RunResult refused;
    {
      const FolderHold hold(s.db);
      refused = runProgram(p.path, s.db);
    }
    expectRefused(refused, p);
    EXPECT_EQ(differences(before, filesOf(s)), "") << "a refused run changed the folders";
    const RunResult run = runProgram(p.path, s.db);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(bannerOf(refused.out), bannerOf(run.out));
    EXPECT_EQ(run.out.find("Fatal:"), std::string::npos) << run.out;
    expectDone(s, p.step, "after the run in the free folder");
  }
}

TEST(OneRun, WhereNoFolderCanBeLockedARunGoesOnWithoutSayingSo) {
  Server s;
  makeServer(s, Step::kClean);
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Server alone;
    makeServer(alone, p.step);
    const RunResult usual = runProgram(p.path, alone.db);
    // Held, but the system cannot say so: the run is as where it is free.
    const FolderHold hold(s.db);
    const RunResult run = runProgram(p.path, s.db, {.args = {}, .seams = {{"QRV_NO_FLOCK", "1"}}});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("Fatal:"), std::string::npos) << run.out;
    // qrvreplace's and qrvrestore's name their backups' time and folders.
    if (p.step != Step::kReplace && p.step != Step::kRestore) {
      EXPECT_EQ(run.out, usual.out);
    }
    expectDone(s, p.step, "after the run");
  }
}

// A first run stopped just before each of its changes of a file in turn,
// until it makes them all without stopping: each of the four programs
// started meanwhile refuses and changes nothing, and the first, continued,
// finishes as if alone.
TEST(OneRun, ARunStartedWhileAnotherIsStoppedAtEachStepRefuses) {
  for (const Program& first : kPrograms) {
    int stopped = 0;
    for (int n = 1; n < 400; ++n) {
      SCOPED_TRACE(std::string(first.name) + " stopped before change " + std::to_string(n));
      Server s;
      makeServer(s, first.step);
      const int pid = startProgram(first.path, s.db,
                                   {.args = {}, .seams = {{"QRV_STOP_AT", std::to_string(n)}}});
      const int status = waitForStopOrEnd(pid);
      if (status != kStopped) {
        EXPECT_EQ(status, 0);
        expectDone(s, first.step, "a run that was not stopped");
        break;
      }
      ++stopped;
      const std::map<std::string, Bytes> held = filesOf(s);
      for (const Program& second : kPrograms) {
        SCOPED_TRACE(std::string("then ") + second.name);
        expectRefused(runProgram(second.path, s.db), second);
        EXPECT_EQ(differences(held, filesOf(s)), "") << "the second run changed the folders";
      }
      kill(pid, SIGCONT);
      EXPECT_EQ(waitForProgram(pid), 0);
      expectDone(s, first.step, "after the first run went on");
    }
    EXPECT_GT(stopped, 3) << first.name << ": the stops reached too few steps";
    std::printf("%s stopped before each of its %d changes of a file\n", first.name, stopped);
  }
}

// Two servers beside one saves folder: two database folders share one
// autosave folder. A qrvreplace run in the first, stopped just before each
// of its changes of a file once it holds the autosave folder, keeps a run in
// the second out of it at once; continued, each ends as if alone.
TEST(OneRun, TwoDatabaseFoldersSharingOneAutosaveFolderNeverMeetThere) {
  const Databases& d = databases();
  int stopped = 0;
  for (int n = 1; n < 400; ++n) {
    SCOPED_TRACE("the first stopped before change " + std::to_string(n));
    TempDir root;
    const std::string first = root.path + "/db1";
    const std::string second = root.path + "/db2";
    const std::string autosave = root.path + "/saves/Auto Save";
    fs::create_directories(autosave);
    for (const std::string& db : {first, second}) {
      fs::create_directories(db);
      writeFile(db + "/Qrvdata.sds", d.oldDb);
      writeFile(db + "/Qrvdata.out", d.countedClean);
    }
    writeFile(autosave + "/Qrvdata.sds", d.oldAutosave);
    const int pid = startProgram(QRVREPLACE_PATH, first,
                                 {.args = {}, .seams = {{"QRV_STOP_AT", std::to_string(n)}}});
    const int status = waitForStopOrEnd(pid);
    if (status != kStopped) {
      EXPECT_EQ(status, 0);
      break;
    }
    const RunResult run = runProgram(QRVREPLACE_PATH, second);
    // Stopped before it holds the autosave folder (in its own folder's
    // first changes), the first lets the second go through, as if run
    // after it; stopped after, it keeps the second out at once.
    const bool through = run.status == 0;
    if (!through) {
      ++stopped;
      EXPECT_EQ(run.status, -8 & 0xFF) << run.out;
      EXPECT_TRUE(endsWith(
          run.out,
          "Info:   The autosave folder is\n        " + fs::canonical(autosave).string() +
              "\n"
              "Fatal:  Another program holds the autosave folder, most likely a run in another\n"
              "        database folder that shares it. Nothing was changed. Wait for it to end,\n"
              "        then run this again.\n" +
              errorLine(-8) + kPrompt))
          << run.out;
      EXPECT_EQ(readFile(second + "/Qrvdata.sds"), d.oldDb);
      EXPECT_EQ(readFile(second + "/Qrvdata.out"), d.countedClean);
    }
    kill(pid, SIGCONT);
    EXPECT_EQ(waitForProgram(pid), 0);
    if (!through) {
      EXPECT_EQ(runProgram(QRVREPLACE_PATH, second).status, 0);
    }
    // Each database is its clean with its backup beside it; the autosave is
    // the clean, its old file kept once.
    int autosaveBackups = 0;
    for (const auto& entry : fs::directory_iterator(autosave)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(endsWith(name, ".tmp")) << name;
      if (endsWith(name, ".bak")) {
        ++autosaveBackups;
        EXPECT_EQ(readFile(entry.path().string()), d.oldAutosave);
      }
    }
    EXPECT_EQ(autosaveBackups, 1);
    EXPECT_EQ(readFile(autosave + "/Qrvdata.sds"), d.countedClean);
    for (const std::string& db : {first, second})
      EXPECT_EQ(readFile(db + "/Qrvdata.sds"), d.countedClean);
  }
  EXPECT_GT(stopped, 3) << "the stops reached too few steps";
  std::printf("a second run kept out of the shared autosave folder %d times\n", stopped);
}

// The autosave folder held by another program (as a run in another database
// folder that shares it holds it): qrvreplace and qrvrestore, which change
// it, refuse at once and change nothing; freed, each finishes.
TEST(OneRun, AHeldAutosaveFolderIsRefusedByTheProgramsThatChangeIt) {
  for (const Program& p : kPrograms) {
    if (p.step != Step::kReplace && p.step != Step::kRestore) continue;
    SCOPED_TRACE(p.name);
    Server s;
    makeServer(s, p.step);
    const std::map<std::string, Bytes> before = filesOf(s);
    RunResult refused;
    {
      const FolderHold hold(s.autosave);
      refused = runProgram(p.path, s.db);
    }
    const int code = p.step == Step::kReplace ? -8 : -7;
    EXPECT_EQ(refused.status, code & 0xFF) << refused.out;
    EXPECT_TRUE(endsWith(
        refused.out,
        fs::canonical(s.autosave).string() +
            "\n"
            "Fatal:  Another program holds the autosave folder, most likely a run in another\n"
            "        database folder that shares it. Nothing was changed. Wait for it to end,\n"
            "        then run this again.\n" +
            errorLine(code) + kPrompt))
        << refused.out;
    EXPECT_EQ(differences(before, filesOf(s)), "") << "a refused run changed the folders";
    const RunResult run = runProgram(p.path, s.db);
    EXPECT_EQ(run.status, 0) << run.out;
    expectDone(s, p.step, "after the run with the autosave folder free");
  }
}

// A symbolic link planted under the new file's name, Qrvdata.out.tmp, is
// removed by every program once it holds the folder, also by a run that
// writes nothing (qrvsetcount beside a Qrvdata.out that has its count), and
// what it leads to stays as it was.
TEST(OneRun, AScratchNamePlantedAsALinkIsRemovedByEveryProgram) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Server s;
    // qrvsetcount where its count is there already: it writes nothing.
    makeServer(s, p.step == Step::kSetCount ? Step::kReplace : p.step);
    const std::string target = s.root.path + "/elsewhere";
    writeFile(target, databases().oldDb);
    fs::create_symlink(target, s.db + "/Qrvdata.out.tmp");
    const RunResult run = runProgram(p.path, s.db);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(s.db + "/Qrvdata.out.tmp")));
    EXPECT_EQ(readFile(target), databases().oldDb);
  }
}

TEST(OneRun, AKilledHolderFreesTheFolder) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    Server s;
    makeServer(s, p.step);
    const int pid = startProgram(p.path, s.db, {.args = {}, .seams = {{"QRV_STOP_AT", "2"}}});
    ASSERT_EQ(waitForStopOrEnd(pid), kStopped);
    expectRefused(runProgram(p.path, s.db), p);
    kill(pid, SIGKILL);
    EXPECT_EQ(waitForProgram(pid), -SIGKILL);
    const RunResult run = runProgram(p.path, s.db);
    EXPECT_EQ(run.status, 0) << run.out;
    expectDone(s, p.step, "after the run that followed the kill");
  }
}

}  // namespace
}  // namespace qrv::test
