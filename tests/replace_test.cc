// qrvreplace end to end: its exact transcript, its exit status, and what it
// leaves in the database folder and the autosave folder beside it. Every run
// is started with the clock fixed and the time zone UTC, so that the backups'
// names are known. Whatever stops a run, what is on disk keeps these:
// Qrvdata.sds is the old database or the clean, and the clean only with a
// backup of the old one beside it; the autosave's Qrvdata.sds is the old one
// or the clean, and the clean only with its backup beside it, and never the
// same file as Qrvdata.sds; the clean is in Qrvdata.out or in Qrvdata.sds;
// no file that was there before is written over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbgen/dbgen.h"
#include "io/test_exfat.h"
#include "process.h"
#include "scan/header.h"

namespace qrv::test {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// 2026-12-14 15:30:12 UTC: the run's clock.
constexpr char kClock[] = "1797262212";
constexpr char kStamp[] = "2026-12-14_15-30-12";
// The name the tests expect a first backup to take: Qrvdata.sds, the stamp of kClock in UTC, then
// .bak. If the clock or the zone given by withClock changes, this text must change with it.
constexpr char kBackup[] = "Qrvdata.sds.2026-12-14_15-30-12.bak";
// The name expected when kBackup is already taken in the same second: the suffix _2 goes between
// the stamp and .bak. The tests with planted names look for the real backups here.
constexpr char kBackup2[] = "Qrvdata.sds.2026-12-14_15-30-12_2.bak";
// The old database's last write, and a later one for an autosave.
constexpr time_t kOldTime = 1796119200;    // 2026-12-01 10:00:00
// Three hundred seconds after kOldTime. The transcript of the newer autosave prints both times,
// 10:05:00 and 10:00:00, so these numbers and that text must stay in step.
constexpr time_t kNewerTime = 1796119500;  // 2026-12-01 10:05:00

// Written out here, not taken from the program, so that a changed text fails.
std::string replacerTranscript(const std::string& body) {
  // The body has to end with its own newline: the one added before the prompt then makes an empty
  // line. Nothing follows the prompt, so tests that look only at the end of the output also finish
  // with these exact words.
  return "========================================================================\n"
         "qrvreplace\n"
         "                          Database Replacer\n"
         "Backs up Qrvdata.sds and the autosave, then puts Qrvdata.out in their place.\n"
         "========================================================================\n"
         "\n" +
         body + "\nPress any key to exit...";
}

// The database count and the file count are both `total`, because this block is expected only
// where the old database's header agrees with what the file holds. Where the two differ, the run
// refuses, and RefusalsChangeNothing spells out those lines itself.
std::string certified(int32_t total, int32_t kept) {
  return "Info:   Qrvdata.sds read.\n"
         "Info:   Database object count: " +
         std::to_string(total) +
         "\n"
         "Info:   File object count: " +
         std::to_string(total) +
         "\n"
         "Info:   Cleaning it again in memory, to check Qrvdata.out against it...\n"
         "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: " +
         std::to_string(kept) + " objects.\n";
}

// Expected when a run stops after the autosave's backup but before the clean has taken the
// autosave's name, as when the new file cannot be created, written, flushed, read back or renamed.
constexpr char kAutosaveAsItWas[] = "        The autosave folder's Qrvdata.sds is as it was.\n";
// Expected when a run stops at the database's own last step. The autosave is dealt with first, so
// by then it already holds the clean while Qrvdata.sds is still the old one.
constexpr char kAutosaveIsClean[] =
    "        The autosave folder's Qrvdata.sds is the cleaned database.\n";

// The code is printed with its sign, but an exit status keeps just its low eight bits. Hence the
// tests compare the status with `code & 0xFF`: error -7 is printed as (-7) and seen as 249.
std::string errorLine(int code) {
  return "Fatal:  Error (" + std::to_string(code) + ") encountered. Shutting down.\n";
}

// ---- The world a run finds ----

enum class AutosaveLayout {
  kFile,            // ../saves/Auto Save/Qrvdata.sds, older than Qrvdata.sds, another world
  kNewerFile,       // the same, but newer than Qrvdata.sds
  kNewerCopy,       // a copy of Qrvdata.sds, its bytes, saved later
  kCleanFile,       // already the clean
  kLinkedFile,      // Qrvdata.sds itself, under a second name
  kNoFile,          // the folder, empty
  kNoFolder,        // no ../saves at all
  kDatabaseItself,  // ../saves/Auto Save is a link to the database folder
};

// A database folder "db" in a scratch folder, with the old database, its
// counted clean as Qrvdata.out, and the autosave.
struct World {
  TempDir root;
  std::string db;        // the database folder
  // It stays empty for kNoFolder and also for kDatabaseItself, where the link leads back to `db`.
  // The checks take an empty path to mean that there is no separate autosave to look at.
  std::string autosave;  // the autosave folder's full path, or empty
  Bytes oldDb;
  Bytes oldAutosave;  // empty: none
  Bytes clean;        // with its count
  // The object count in the old database's header. A clean whose count has not been set still
  // carries this number, which is how the refusal with error -4 can show both %total and %kept.
  int32_t total = 0;
  int32_t kept = 0;
  std::string file(const std::string& name) const { return db + "/" + name; }
  // With `autosave` empty this gives a path in the root folder, such as /Qrvdata.sds. A test must
  // therefore not write through it unless its layout has an autosave folder.
  std::string saved(const std::string& name) const { return autosave + "/" + name; }
};

// Returns nothing because ASSERT_EQ leaves the function with a plain return. A failure here ends
// this helper and marks the test as failed, but the caller goes on with its next line.
void setTime(const std::string& path, time_t at) {
  // The first entry is the access time and the second the time of the last write, both on a whole
  // second. The program compares and prints the last write, so that one decides which autosave
  // counts as newer.
  const timespec times[2] = {{at, 0}, {at, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The databases of every world: made once, by the programs themselves.
struct Databases {
  Bytes oldDb;
  // A second database that must differ from oldDb. It serves as the old autosave, as a backup that
  // does not belong to Qrvdata.sds, and as a later save of the server.
  Bytes otherWorld;
  Bytes clean;
  // The cleaner's output before the setter has run. It is the clean except for the count in its
  // header, and is planted as Qrvdata.out to get the refusal for a count that is not set.
  Bytes cleanWithoutCount;
  int32_t total = 0;
  int32_t kept = 0;
};

// The static is filled by the lambda on the first call and shared by the later ones, so the
// cleaner and the setter run once per test process. Callers get a const reference and must copy
// the bytes before they change them.
const Databases& databases() {
  static const Databases made = [] {
    Databases d;
    const gen::DatabaseShape shape = gen::smallShape(21);
    d.oldDb = gen::generateDatabase(shape);
    d.otherWorld = gen::generateDatabase(gen::smallShape(22));
    // Read from the generated header before anything else touches the bytes. The expected
    // transcripts print this number as both the database's count and the file's count.
    d.total = readHeaderObjectCount(d.oldDb.data(), static_cast<int32_t>(d.oldDb.size()));
    TempDir dir;
    writeFile(dir.file("Qrvdata.sds"), d.oldDb);
    // EXPECT and not ASSERT, since this lambda returns a value and gtest's ASSERT macros need a
    // function that returns void. If the cleaner fails, the failure is recorded and the lambda
    // still goes on to read Qrvdata.out.
    EXPECT_EQ(runCleaner(dir.path).status, 0);
    // This has to be read between the two programs: the setter leaves its result under the same
    // name, so after it has run the version without its count can no longer be read from disk.
    d.cleanWithoutCount = readFile(dir.file("Qrvdata.out"));
    EXPECT_EQ(runSetter(dir.path).status, 0);
    d.clean = readFile(dir.file("Qrvdata.out"));
    // Taken from the header after the setter has run. Read from cleanWithoutCount instead, it
    // would be the old total and not the number of objects kept.
    d.kept = readHeaderObjectCount(d.clean.data(), static_cast<int32_t>(d.clean.size()));
    return d;
  }();
  return made;
}

// `base` is the folder the world is laid in: the scratch folder by default.
void makeWorld(World& w, AutosaveLayout layout, const std::string& base = "") {
  // Copies the shared bytes into the world, so a test can compare against them after the files on
  // disk have changed. The folders come first, then the database with its time, then Qrvdata.out,
  // then the autosave the layout asks for.
  const Databases& d = databases();
  w.oldDb = d.oldDb;
  w.clean = d.clean;
  w.total = d.total;
  w.kept = d.kept;
  const std::string root = base.empty() ? w.root.path : base;
  const std::string saves = root + "/saves/Auto Save";
  w.db = root + "/db";
  fs::create_directories(w.db);
  if (layout == AutosaveLayout::kDatabaseItself) {
    fs::create_directories(w.root.path + "/saves");
    // The target is relative to the folder that holds the link: from saves, ../db is the world's
    // database folder. w.autosave is left empty, so later checks do not look at the same files
    // twice under another name.
    fs::create_directory_symlink("../db", saves);
  } else if (layout != AutosaveLayout::kNoFolder) {
    fs::create_directories(saves);
    // The transcripts print the autosave folder's full path with links resolved, so the expected
    // path is resolved too. canonical throws on a path that does not exist, hence it comes after
    // the folder is made.
    w.autosave = fs::canonical(saves).string();
  }
  writeFile(w.file("Qrvdata.sds"), w.oldDb);
  // Writing a file sets its time to now, so the time has to be set after the bytes are in place.
  // With the two lines swapped, the comparison with the autosave's time would depend on the day
  // the test is run.
  setTime(w.file("Qrvdata.sds"), kOldTime);
  writeFile(w.file("Qrvdata.out"), w.clean);
  switch (layout) {
    case AutosaveLayout::kFile:
    case AutosaveLayout::kNewerFile:
      // kFile and kNewerFile hold the same other world and differ in time alone: 09:50:00 for the
      // older one, which is kOldTime less 600 seconds, and 10:05:00 for the newer one. The warning
      // about a newer autosave must follow from that time.
      w.oldAutosave = d.otherWorld;
      writeFile(w.saved("Qrvdata.sds"), w.oldAutosave);
      setTime(w.saved("Qrvdata.sds"),
              layout == AutosaveLayout::kFile ? kOldTime - 600 : kNewerTime);
      break;
    case AutosaveLayout::kNewerCopy:
      // Newer by its time but equal in its bytes. The run is expected to back it up and replace it
      // without the warning, so a test with this layout shows that the time alone does not bring
      // that warning.
      w.oldAutosave = w.oldDb;
      writeFile(w.saved("Qrvdata.sds"), w.oldAutosave);
      setTime(w.saved("Qrvdata.sds"), kNewerTime);
      break;
    case AutosaveLayout::kLinkedFile:
      w.oldAutosave = w.oldDb;
      // A hard link gives the same inode a second name, so the bytes and the time are those
      // already set on Qrvdata.sds. No setTime is needed, and one would change both names.
      fs::create_hard_link(w.file("Qrvdata.sds"), w.saved("Qrvdata.sds"));
      break;
    case AutosaveLayout::kCleanFile:
      w.oldAutosave = w.clean;
      writeFile(w.saved("Qrvdata.sds"), w.oldAutosave);
      break;
    // kNoFile, kNoFolder and kDatabaseItself come here. They plant no autosave file, so
    // oldAutosave stays empty and expectInvariants asks for no backup of one.
    default:
      break;
  }
}

// Adds the fixed clock and the zone after whatever settings the caller passes. Without them the
// backups would be named after the real time, and the names written into the expected texts would
// not match. A test that needs another clock builds its own list.
RunOptions withClock(std::vector<std::pair<std::string, std::string>> seams = {}) {
  seams.emplace_back("QRV_CLOCK", kClock);
  seams.emplace_back("TZ", "UTC");
  return {.args = {}, .seams = seams};
}

RunResult runReplacer(const World& w, const RunOptions& options) {
  return runProgram(QRVREPLACE_PATH, w.db, options);
}

// Every file in a folder, by name, with its bytes.
std::map<std::string, Bytes> filesIn(const std::string& folder) {
  std::map<std::string, Bytes> files;
  // An empty or missing folder gives an empty map and no error. Callers can therefore pass
  // w.autosave as it is, even in the layouts that have no such folder.
  if (folder.empty() || !fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // A name that is no regular file, such as a folder or a link that leads nowhere, is recorded
    // as the single byte '/', so it still counts when two listings are compared. A link to a
    // regular file is followed here and shows the target's bytes; namesIn is the listing that
    // tells links apart.
    files[name] = entry.is_regular_file() ? readFile(entry.path().string()) : Bytes{'/'};
  }
  return files;
}

// Gives 0 when the file cannot be looked at. Only the inode number is compared and not the device,
// which is enough here because both folders of a world lie on one disk. stat follows links, so a
// symbolic link to Qrvdata.sds gives the same number as a hard link to it.
ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool endsWith(const std::string& s, const std::string& end) {
  // The length is compared first because the subtraction is unsigned: with a text shorter than
  // `end` it would wrap to a huge position and compare would throw.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// What must hold on disk whatever stopped a run. `planted` are files that
// were there before it and must be as they were.
void expectInvariants(const World& w, const std::map<std::string, Bytes>& planted,
                      const std::string& context) {
  SCOPED_TRACE(context);
  const std::map<std::string, Bytes> db = filesIn(w.db);
  // ASSERT, because at() on the next line would throw if the name were missing. Qrvdata.sds has to
  // exist at whatever moment a run was stopped, even between two renames.
  ASSERT_EQ(db.count("Qrvdata.sds"), 1u) << "Qrvdata.sds is missing";
  const Bytes& sds = db.at("Qrvdata.sds");
  EXPECT_TRUE(sds == w.oldDb || sds == w.clean) << "Qrvdata.sds is neither the old nor the clean";
  // The clean may be under either name, but one of the two must hold it. Once Qrvdata.out has been
  // renamed it is gone, and then Qrvdata.sds itself has to be the clean.
  const bool outIsClean = db.count("Qrvdata.out") == 1 && db.at("Qrvdata.out") == w.clean;
  EXPECT_TRUE(outIsClean || sds == w.clean) << "the clean is lost";
  bool backedUp = false;
  for (const auto& [name, bytes] : db) {
    // The keys of `planted` are full paths, so the bare name is joined to its folder before the
    // lookup. Planted backups are not held to the old database's bytes; the last loop checks them
    // against what was planted.
    if (planted.count(w.file(name)) != 0) continue;
    // The name must begin with Qrvdata.sds. and end with .bak. A copy still being written ends
    // with .bak.tmp, so a half-made file neither counts as a backup nor fails the comparison of
    // bytes.
    if (name.rfind("Qrvdata.sds.", 0) == 0 && endsWith(name, ".bak")) {
      EXPECT_EQ(bytes, w.oldDb) << name << " is no backup of the old database";
      backedUp = true;
    }
  }
  // The old database may stand without a backup, as after a run stopped early. The clean may not:
  // at least one backup that this run could have made must hold the old bytes.
  if (sds == w.clean) {
    EXPECT_TRUE(backedUp) << "the clean stands without a backup of the old";
  }
  if (!w.autosave.empty()) {
    const std::map<std::string, Bytes> saves = filesIn(w.autosave);
    if (saves.count("Qrvdata.sds") != 0) {
      const Bytes& saved = saves.at("Qrvdata.sds");
      EXPECT_TRUE(saved == w.clean || (!w.oldAutosave.empty() && saved == w.oldAutosave))
          << "the autosave is neither the old nor the clean";
      // One file under both names would let the server's save of one change the other. The inodes
      // are compared because equal bytes prove nothing here: after a finished run both files hold
      // the clean.
      EXPECT_NE(inodeOf(w.saved("Qrvdata.sds")), inodeOf(w.file("Qrvdata.sds")))
          << "the autosave is Qrvdata.sds itself";
      // No backup is owed where there was no autosave or where it was already the clean. Starting
      // from true in those two cases lets a clean autosave stand without one.
      bool savedBackedUp = w.oldAutosave.empty() || w.oldAutosave == w.clean;
      for (const auto& [name, bytes] : saves) {
        if (planted.count(w.saved(name)) != 0) continue;
        if (name.rfind("Qrvdata.sds.", 0) == 0 && endsWith(name, ".bak")) {
          EXPECT_EQ(bytes, w.oldAutosave) << name << " is no backup of the old autosave";
          savedBackedUp = true;
        }
      }
      if (saved == w.clean) {
        EXPECT_TRUE(savedBackedUp) << "the autosave went without a backup";
      }
    } else {
      // A missing autosave is accepted only where the world began without one. A run stopped in
      // the middle of replacing an existing file must leave something under that name.
      EXPECT_TRUE(w.oldAutosave.empty()) << "the autosave is missing";
    }
  }
  // Both the name and the bytes must have survived. A backup that took a planted name would show
  // here as changed bytes, even though the file is still there.
  for (const auto& [path, bytes] : planted) {
    EXPECT_TRUE(fileExists(path)) << path << " went";
    EXPECT_EQ(readFile(path), bytes) << path << " was written over";
  }
}

// What a finished run leaves: the clean in both places, the backups, no
// Qrvdata.out and no new file.
void expectFinished(const World& w, const std::string& context) {
  SCOPED_TRACE(context);
  const std::map<std::string, Bytes> db = filesIn(w.db);
  EXPECT_EQ(db.count("Qrvdata.out"), 0u);
  ASSERT_EQ(db.count("Qrvdata.sds"), 1u);
  EXPECT_EQ(db.at("Qrvdata.sds"), w.clean);
  // Scratch files end with .tmp, and a finished run must have renamed or removed its own in both
  // folders. For a world without an autosave folder the second path is empty and filesIn gives
  // nothing to check.
  for (const std::string& folder : {w.db, w.autosave}) {
    for (const auto& [name, bytes] : filesIn(folder)) {
      EXPECT_FALSE(endsWith(name, ".tmp")) << folder << "/" << name << " left";
    }
  }
  if (!w.autosave.empty()) {
    // Checks what stands under the name, not the backups: their names depend on the test and are
    // compared there.
    EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.clean);
  }
}

// ---- The happy paths ----

struct HappyCase {
  const char* name;
  AutosaveLayout layout;
  const char* autosaveLines;  // after the certification: %s stands for the folder
  const char* afterBackup;    // after the database's backup
  const char* doneAutosave;   // the closing lines of the autosave
  // What is left to do before the server starts, in the closing lines:
  // none when empty.
  const char* leftToDo = "";
};

// The usual closing lines. They are also right where the autosave folder is the database folder
// itself: the clean already stands there once Qrvdata.sds is replaced, so nothing is left to copy.
constexpr char kStartServer[] =
    "        To go back to the old database before the server saves, run qrvrestore.\n"
    "        You can start your server now.\n";
constexpr char kCopyByHand[] =
    "        To go back to the old database before the server saves, run qrvrestore.\n"
    "        Left to do before you start your server:\n"
    "        - If the server keeps an autosave, copy Qrvdata.sds into its folder by hand\n"
    "          (see the guide, \"By hand\").\n";

// Puts the folder in place of each %s. The search starts again from the beginning after a
// replacement, so a folder whose own path held %s would keep the loop going for ever.
std::string withFolder(const std::string& text, const std::string& folder) {
  std::string s = text;
  for (size_t at; (at = s.find("%s")) != std::string::npos;) s.replace(at, 2, folder);
  return s;
}

// Runs the program twice in each layout. The first run must do the whole job and the second must
// recognise it as done. Both transcripts are compared in full, so a line that is added, lost or
// printed in another order fails.
TEST(Replace, HappyPaths) {
  const HappyCase kCases[] = {
      {"an older autosave", AutosaveLayout::kFile, "Info:   The autosave folder is\n        %s\n",
       "Info:   The autosave folder's Qrvdata.sds backed up (a link) as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "Info:   The cleaned database written there, checked and renamed to\n"
       "        %s/Qrvdata.sds\n",
       "        The old autosave is kept as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"},
      {"a newer autosave that differs", AutosaveLayout::kNewerFile,
       "Info:   The autosave folder is\n        %s\n"
       "Info:   The autosave folder's Qrvdata.sds (saved 2026-12-01 10:05:00) is newer than\n"
       "        Qrvdata.sds (saved 2026-12-01 10:00:00) and differs from it. It is kept as its "
       "backup.\n"
       "        If the server saved its latest world there, go back to it (see the guide)\n"
       "        and clean that one instead.\n",
       "Info:   The autosave folder's Qrvdata.sds backed up (a link) as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "Info:   The cleaned database written there, checked and renamed to\n"
       "        %s/Qrvdata.sds\n",
       "        The old autosave is kept as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n",
       "        To go back to the old database before the server saves, run qrvrestore.\n"
       "        Left to do before you start your server:\n"
       "        - The old autosave was newer than the old Qrvdata.sds: if the server saved its\n"
       "          latest world there, go back and clean that one instead (see the guide).\n"},
      // Saved later, but the same world: nothing to go back to.
      {"a newer autosave with the same bytes", AutosaveLayout::kNewerCopy,
       "Info:   The autosave folder is\n        %s\n",
       "Info:   The autosave folder's Qrvdata.sds backed up (a link) as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "Info:   The cleaned database written there, checked and renamed to\n"
       "        %s/Qrvdata.sds\n",
       "        The old autosave is kept as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"},
      {"an autosave that is already the clean", AutosaveLayout::kCleanFile,
       "Info:   The autosave folder is\n        %s\n",
       "Info:   The autosave folder's Qrvdata.sds is already the cleaned database:\n"
       "        %s/Qrvdata.sds\n",
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"},
      {"an autosave folder without the file", AutosaveLayout::kNoFile,
       "Info:   The autosave folder is\n        %s\n",
       "Info:   The cleaned database written there, checked and renamed to\n"
       "        %s/Qrvdata.sds\n",
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"},
      {"no autosave folder", AutosaveLayout::kNoFolder,
       "Info:   There is no autosave folder, so nothing will be copied there:\n"
       "        %s/saves/Auto Save\n",
       "", "        Nothing was copied to an autosave folder (see above).\n", kCopyByHand},
      {"the autosave folder is the database folder", AutosaveLayout::kDatabaseItself,
       "Info:   ..\\saves\\Auto Save\\ is the database folder itself, so nothing will be\n"
       "        copied there:\n"
       "        %s\n",
       "", "        Nothing was copied to an autosave folder (see above).\n"},
  };
  for (const HappyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, c.layout);
    // What %s stands for depends on the layout: the autosave folder where there is one, the
    // database folder where the link leads to it, and otherwise the scratch folder, to which the
    // expected text itself adds /saves/Auto Save.
    const std::string folder = !w.autosave.empty() ? w.autosave
                               : c.layout == AutosaveLayout::kDatabaseItself
                                   ? fs::canonical(w.db).string()
                                   : fs::canonical(w.root.path).string();
    const RunResult run = runReplacer(w, withClock());
    // The order of these lines is also the order of the work: back up the database, back up and
    // replace the autosave, and rename Qrvdata.out last. A run that stops before the end therefore
    // still has the old Qrvdata.sds in place and Qrvdata.out to start from again.
    EXPECT_EQ(run.out,
              replacerTranscript(
                  certified(w.total, w.kept) + withFolder(c.autosaveLines, folder) +
                  "Info:   Qrvdata.sds backed up as Qrvdata.sds.2026-12-14_15-30-12.bak (a "
                  "link).\n" +
                  withFolder(c.afterBackup, folder) +
                  "Info:   Qrvdata.out renamed to Qrvdata.sds, replacing the old one.\n"
                  "Info:   Done! Qrvdata.sds is the cleaned database, with " +
                  std::to_string(w.kept) +
                  " objects.\n"
                  "        The old Qrvdata.sds is kept as Qrvdata.sds.2026-12-14_15-30-12.bak\n" +
                  withFolder(c.doneAutosave, folder) +
                  (*c.leftToDo != '\0' ? c.leftToDo : kStartServer)));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    expectInvariants(w, {}, "after the run");
    expectFinished(w, "after the run");
    // The backup is the old file itself, untouched by the rename.
    EXPECT_EQ(readFile(w.file(kBackup)), w.oldDb);
    // The whole folder is compared, not just the names of interest: exactly the clean and one
    // backup may be left, so a forgotten scratch or probe file fails too.
    std::map<std::string, Bytes> expected = {{"Qrvdata.sds", w.clean}, {kBackup, w.oldDb}};
    EXPECT_EQ(filesIn(w.db), expected);
    if (!w.autosave.empty()) {
      std::map<std::string, Bytes> saves = {{"Qrvdata.sds", w.clean}};
      // A backup is expected only when there was an old autosave that differed from the clean. In
      // kCleanFile nothing is replaced, and in kNoFile there is nothing to keep.
      if (!w.oldAutosave.empty() && w.oldAutosave != w.clean) saves[kBackup] = w.oldAutosave;
      EXPECT_EQ(filesIn(w.autosave), saves);
    }

    // Run again: it finds the job done and says so, changing nothing.
    const std::map<std::string, Bytes> dbBefore = filesIn(w.db);
    const std::map<std::string, Bytes> savesBefore = filesIn(w.autosave);
    // The clock is the same as in the first run, so a needless second backup would have to take
    // the _2 name. The comparison of both folders further down would show it.
    const RunResult again = runReplacer(w, withClock());
    // After the first run any separate autosave folder holds the clean, so those layouts now share
    // one text. Without such a folder the first run's lines about it are expected again word for
    // word.
    const std::string autosaveAgain =
        w.autosave.empty() ? withFolder(c.autosaveLines, folder)
                           : withFolder(
                                 "Info:   The autosave folder is\n        %s\n"
                                 "Info:   The autosave folder's Qrvdata.sds is already the "
                                 "cleaned database:\n"
                                 "        %s/Qrvdata.sds\n",
                                 folder);
    // With Qrvdata.out gone, the run takes the newest backup, cleans it in memory and compares the
    // result with Qrvdata.sds. Both counts are therefore the old total, while the last line gives
    // the number kept.
    EXPECT_EQ(
        again.out,
        replacerTranscript(
            "Info:   There is no Qrvdata.out. Checking whether an earlier run put it in "
            "place,\n"
            "        against the newest backup, Qrvdata.sds.2026-12-14_15-30-12.bak...\n"
            "Info:   The backup read.\n"
            "Info:   Database object count: " +
            std::to_string(w.total) + "\nInfo:   File object count: " + std::to_string(w.total) +
            "\n"
            "Info:   Cleaning it again in memory, to check Qrvdata.sds against it...\n"
            "Info:   Qrvdata.sds is that backup, cleaned and with its count set: an earlier "
            "run\n"
            "        put it in place. Only what is missing is done now.\n" +
            autosaveAgain + "Info:   Done! Qrvdata.sds is the cleaned database, with " +
            std::to_string(w.kept) +
            " objects.\n"
            "        The old Qrvdata.sds is kept as Qrvdata.sds.2026-12-14_15-30-12.bak\n" +
            // The autosave's backup of the first run is named again.
            (fs::exists(w.saved(kBackup))
                 ? withFolder("        The old autosave is kept as\n"
                              "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n",
                              folder)
                 : std::string()) +
            (w.autosave.empty()
                 ? std::string("        Nothing was copied to an autosave folder (see "
                               "above).\n")
                 : std::string("        The autosave folder's Qrvdata.sds is the cleaned "
                               "database too.\n")) +
            (c.layout == AutosaveLayout::kNoFolder ? kCopyByHand : kStartServer)));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(filesIn(w.db), dbBefore);
    EXPECT_EQ(filesIn(w.autosave), savesBefore);
  }
}

// ---- Refusals: nothing changes, nothing is added ----

struct RefusalCase {
  const char* name;
  AutosaveLayout layout;
  // A plain function pointer, so the lambdas in the table cannot capture anything. What they need
  // comes from the World they are given or from databases().
  void (*prepare)(World&);
  std::vector<std::pair<std::string, std::string>> seams;
  const char* body;  // after the banner; "%total", "%kept" and "%s" (the autosave) filled in
  // The code as the program prints it, negative. The test passes it to errorLine as it is and
  // masks it to eight bits for the exit status.
  int status;
};

// Replaces the marks in an expected text with this world's numbers and paths. A mark that is not
// in the table, such as %certify or %LINES, is left alone for the test that uses it.
std::string fill(std::string s, const World& w) {
  // The order matters where one key begins another: %dbsize has to come before %db, or it would
  // turn into the folder's path followed by "size". The %copies sum is the clean, the old autosave
  // and the old database, which is what one disk needs when both backups must be copies.
  const std::pair<std::string, std::string> values[] = {
      {"%total", std::to_string(w.total)},
      {"%kept", std::to_string(w.kept)},
      {"%clean", std::to_string(w.clean.size())},
      {"%other", std::to_string(readHeaderObjectCount(databases().otherWorld.data(), 8))},
      {"%dbsize", std::to_string(w.oldDb.size())},
      {"%copies", std::to_string(w.clean.size() + w.oldAutosave.size() + w.oldDb.size())},
      {"%db", fs::canonical(w.db).string()},
      {"%root", fs::canonical(w.db).parent_path().string()},
      {"%s", w.autosave}};
  for (const auto& [key, value] : values) {
    for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  }
  return s;
}

// The lines up to the point where Qrvdata.out is compared. The line saying that it is the cleaned
// database is left out, because some refusals come from that very comparison and so take its
// place.
constexpr char kCertifyStart[] =
    "Info:   Qrvdata.sds read.\n"
    "Info:   Database object count: %total\n"
    "Info:   File object count: %total\n"
    "Info:   Cleaning it again in memory, to check Qrvdata.out against it...\n";

// Each case spoils one thing in a good world, then asks for the exact refusal and for both folders
// as they were. The cases also fix how far a run gets before it refuses: the earlier a check is
// made, the fewer Info lines stand before the Fatal one.
TEST(Replace, RefusalsChangeNothing) {
  const RefusalCase kCases[] = {
      {"no Qrvdata.out and no backup",
       AutosaveLayout::kFile,
       [](World& w) { fs::remove(w.file("Qrvdata.out")); },
       {},
       "Fatal:  Qrvdata.out is missing. Run qrvclean, then qrvsetcount, in this folder first.\n"
       "        Nothing was changed.\n",
       -1},
      {"no Qrvdata.out, and Qrvdata.sds is no clean of the newest backup",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::remove(w.file("Qrvdata.out"));
         // A sound database, but another world: cleaned, it does not give the bytes of
         // Qrvdata.sds. The run must not take the mere presence of a backup as a sign that the job
         // was done.
         writeFile(w.file("Qrvdata.sds.2026-12-01_09-00-00.bak"), databases().otherWorld);
       },
       {},
       "Info:   There is no Qrvdata.out. Checking whether an earlier run put it in place,\n"
       "        against the newest backup, Qrvdata.sds.2026-12-01_09-00-00.bak...\n"
       "Info:   The backup read.\n"
       "Info:   Database object count: %other\n"
       "Info:   File object count: %other\n"
       "Info:   Cleaning it again in memory, to check Qrvdata.sds against it...\n"
       "Fatal:  Qrvdata.out is missing, and Qrvdata.sds is not that backup, cleaned and\n"
       "        with its count set. Run qrvclean, then qrvsetcount, in this folder first.\n"
       "        Nothing was changed.\n",
       -1},
      {"no Qrvdata.out, and the newest backup is no database",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::remove(w.file("Qrvdata.out"));
         // This older backup does hold the old database, yet the transcript speaks of the _2 file
         // alone. The run judges by the newest backup and does not fall back to an earlier one.
         writeFile(w.file("Qrvdata.sds.2026-12-01_09-00-00.bak"), w.oldDb);
         Bytes broken = w.oldDb;
         // The object count is the four bytes at offset 4 of the header. With 7 written there the
         // file still holds %total objects, so the two counts in the transcript differ and the
         // backup cannot be cleaned.
         writeLittleEndian32(broken.data() + 4, 7);
         // For the same second, the name with _2 counts as newer than the one without a suffix.
         // This is the file the run must pick.
         writeFile(w.file("Qrvdata.sds.2026-12-01_09-00-00_2.bak"), broken);
       },
       {},
       "Info:   There is no Qrvdata.out. Checking whether an earlier run put it in place,\n"
       "        against the newest backup, Qrvdata.sds.2026-12-01_09-00-00_2.bak...\n"
       "Info:   The backup read.\n"
       "Info:   Database object count: 7\n"
       "Info:   File object count: %total\n"
       "Fatal:  Couldn't read that backup, so Qrvdata.out is missing and nothing says that\n"
       "        Qrvdata.sds is already cleaned. Run qrvclean, then qrvsetcount, in this\n"
       "        folder first. Nothing was changed.\n",
       -1},
      {"Qrvdata.out is a folder",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::remove(w.file("Qrvdata.out"));
         fs::create_directory(w.file("Qrvdata.out"));
       },
       {},
       "Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).\n"
       "        Nothing was changed.\n",
       -2},
      {"Qrvdata.out is Qrvdata.sds",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::remove(w.file("Qrvdata.out"));
         // A second name for the same inode. Renaming one over the other would replace nothing, so
         // the run must notice that it is one file and not two equal ones.
         fs::create_hard_link(w.file("Qrvdata.sds"), w.file("Qrvdata.out"));
       },
       {},
       "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked). Nothing was\n"
       "        changed; remove Qrvdata.out, then run qrvclean and qrvsetcount again.\n",
       -2},
      {"Qrvdata.out differs",
       AutosaveLayout::kFile,
       [](World& w) {
         Bytes other = w.clean;
         // Flips one bit and leaves the length as it was, so only a comparison of the bytes can
         // find it. The message must name this offset, 100, counted from 0.
         other[100] ^= 1;
         writeFile(w.file("Qrvdata.out"), other);
       },
       {},
       "%certify"
       "Fatal:  Qrvdata.out is not the cleaned Qrvdata.sds: the two differ at byte\n"
       "        100 (counted from 0). It was made from another database, or has\n"
       "        been changed since. Nothing was changed; run qrvclean and qrvsetcount\n"
       "        again.\n",
       -3},
      {"Qrvdata.out cut short",
       AutosaveLayout::kFile,
       [](World& w) {
         // The bytes that are there all match the clean, so the shorter length is the only
         // difference. The message must give 1000 and the full length rather than a differing
         // byte.
         writeFile(w.file("Qrvdata.out"), Bytes(w.clean.begin(), w.clean.begin() + 1000));
       },
       {},
       "%certify"
       "Fatal:  Qrvdata.out is too short to be the cleaned Qrvdata.sds: it has\n"
       "        1000 bytes, where the cleaned database has %clean. It was cut\n"
       "        short, or made from another database. Nothing was changed; run qrvclean\n"
       "        and qrvsetcount again.\n",
       -3},
      {"Qrvdata.out without its count",
       AutosaveLayout::kFile,
       [](World& w) { writeFile(w.file("Qrvdata.out"), databases().cleanWithoutCount); },
       {},
       "%certify"
       "Fatal:  Qrvdata.out is the cleaned Qrvdata.sds, but its count is not set: its\n"
       "        header says %total objects, and it holds %kept. Run qrvsetcount first,\n"
       "        then this again. Nothing was changed.\n",
       -4},
      {"no Qrvdata.sds",
       AutosaveLayout::kFile,
       [](World& w) { fs::remove(w.file("Qrvdata.sds")); },
       {},
       "Fatal:  Couldn't read Qrvdata.sds! Nothing was changed.\n",
       -5},
      {"Qrvdata.sds with a wrong count",
       AutosaveLayout::kFile,
       [](World& w) {
         // Only the header changes. Qrvdata.out is still the clean of the untouched database, but
         // the run must stop at the counts, before it cleans anything in memory.
         Bytes wrong = w.oldDb;
         writeLittleEndian32(wrong.data() + 4, 7);
         writeFile(w.file("Qrvdata.sds"), wrong);
       },
       {},
       "Info:   Qrvdata.sds read.\n"
       "Info:   Database object count: 7\n"
       "Info:   File object count: %total\n"
       "Fatal:  Qrvdata.sds cannot be cleaned: it holds %total objects, but its header\n"
       "        says 7, so qrvclean would refuse it, and Qrvdata.out is not made\n"
       "        from it. Nothing was changed.\n",
       -6},
      {"no room for the autosave's clean",
       AutosaveLayout::kFile,
       [](World&) {},
       {{"QRV_FREE_SPACE", "1000"}},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  Not enough room in the autosave folder: its disk has\n"
       "        1000 bytes free, and the cleaned database needs %clean there.\n"
       "        Make room on it, then run this again. Nothing was changed.\n"
       "        The autosave folder is\n"
       "        %s\n"
       "        and the database folder\n"
       "        %db\n",
       -7},
      // Where a disk keeps no second name for a file, each backup is a copy,
      // and its room is known before anything changes.
      {"a disk without links, too small for the clean and the copies",
       AutosaveLayout::kFile,
       [](World&) {},
       {{"QRV_FREE_SPACE", "1000"}, {"QRV_NO_LINKS", "1"}},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  Not enough room in the autosave folder: its disk has\n"
       "        1000 bytes free, and the cleaned database and the copied backups need\n"
       "        %copies there: that disk keeps no second name for a file. Make room on it,\n"
       "        then run this again. Nothing was changed.\n"
       "        The autosave folder is\n"
       "        %s\n"
       "        and the database folder\n"
       "        %db\n",
       -7},
      // Backups that already hold the files are not copied again: only the
      // clean needs room.
      {"a disk without links, too small for the clean, the backups there already",
       AutosaveLayout::kFile,
       [](World& w) {
         // Both files already have a backup with their exact bytes, dated earlier than the run.
         // The room asked for must then be %clean alone, where the case before this one asks for
         // %copies.
         writeFile(w.file("Qrvdata.sds.2026-12-01_09-00-00.bak"), w.oldDb);
         writeFile(w.saved("Qrvdata.sds.2026-12-01_09-00-00.bak"), w.oldAutosave);
       },
       {{"QRV_FREE_SPACE", "1000"}, {"QRV_NO_LINKS", "1"}},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  Not enough room in the autosave folder: its disk has\n"
       "        1000 bytes free, and the cleaned database needs %clean there.\n"
       "        Make room on it, then run this again. Nothing was changed.\n"
       "        The autosave folder is\n"
       "        %s\n"
       "        and the database folder\n"
       "        %db\n",
       -7},
      {"a database disk without links, too small for the backup's copy",
       AutosaveLayout::kNoFolder,
       [](World&) {},
       {{"QRV_FREE_SPACE", "1000"}, {"QRV_NO_LINKS", "1"}},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   There is no autosave folder, so nothing will be copied there:\n"
       "        %root/saves/Auto Save\n"
       "Fatal:  Not enough room in the database folder: its disk has\n"
       "        1000 bytes free, and the copied backup of Qrvdata.sds needs %dbsize\n"
       "        there: that disk keeps no second name for a file. Make room on it, then\n"
       "        run this again. Nothing was changed.\n"
       "        The database folder is\n"
       "        %db\n",
       -7},
      // Links are refused before anything changes, never followed.
      {"Qrvdata.sds is a link to the autosave's file",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::remove(w.file("Qrvdata.sds"));
         // The target is read from the database folder, so ../saves leads to the world's autosave.
         // The link reaches a readable database, which shows that the refusal is for the link
         // itself and not for what it leads to.
         fs::create_symlink("../saves/Auto Save/Qrvdata.sds", w.file("Qrvdata.sds"));
       },
       {},
       "Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not the database\n"
       "        itself. Nothing was changed. Put the database file itself here in its place,\n"
       "        then run this again.\n",
       -5},
      {"Qrvdata.out is a link",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::rename(w.file("Qrvdata.out"), w.root.path + "/elsewhere.out");
         // The clean still exists, one folder up, and can be read through this name. The run must
         // refuse before it reads a database, so no Info line is expected.
         fs::create_symlink("../elsewhere.out", w.file("Qrvdata.out"));
       },
       {},
       "Fatal:  Qrvdata.out is a link (a symbolic link or a junction), not a file of its\n"
       "        own. Nothing was changed; remove it, then run qrvclean and qrvsetcount again.\n",
       -2},
      {"the autosave is a link to Qrvdata.sds",
       AutosaveLayout::kNoFile,
       [](World& w) { fs::create_symlink("../../db/Qrvdata.sds", w.saved("Qrvdata.sds")); },
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder's Qrvdata.sds is a link (a symbolic link or a\n"
       "        junction), not a file of its own. Nothing was changed. Put the autosave file\n"
       "        itself there in its place, then run this again.\n",
       -8},
      {"the autosave is a link to Qrvdata.out",
       AutosaveLayout::kNoFile,
       [](World& w) { fs::create_symlink("../../db/Qrvdata.out", w.saved("Qrvdata.sds")); },
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder's Qrvdata.sds is a link (a symbolic link or a\n"
       "        junction), not a file of its own. Nothing was changed. Put the autosave file\n"
       "        itself there in its place, then run this again.\n",
       -8},
      // One file under two names would be one world for the server.
      {"the autosave is Qrvdata.sds itself",
       AutosaveLayout::kLinkedFile,
       [](World&) {},
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder's Qrvdata.sds is Qrvdata.sds or Qrvdata.out itself\n"
       "        under a second name (a hard link), so a save into one would change both.\n"
       "        Nothing was changed. Put a copy of its own there, then run this again.\n",
       -8},
      {"the autosave is Qrvdata.out itself",
       AutosaveLayout::kNoFile,
       [](World& w) { fs::create_hard_link(w.file("Qrvdata.out"), w.saved("Qrvdata.sds")); },
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder's Qrvdata.sds is Qrvdata.sds or Qrvdata.out itself\n"
       "        under a second name (a hard link), so a save into one would change both.\n"
       "        Nothing was changed. Put a copy of its own there, then run this again.\n",
       -8},
      // A stopped run's leftover is the clean or the old autosave; this one
      // is neither, perhaps a save a run could not put back, and stays.
      {"a scratch file in the autosave folder that is not the run's own",
       AutosaveLayout::kFile,
       [](World& w) { writeFile(w.saved("Qrvdata.sds.tmp"), w.oldDb); },
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder's Qrvdata.sds.tmp is there, and it is neither the\n"
       "        cleaned database nor a backup there: it may be a save of the server's that\n"
       "        an earlier run could not put back. Nothing was changed. Rename it to\n"
       "        Qrvdata.sds yourself if it is that save (see the guide), or move it away;\n"
       "        then run this again.\n",
       -8},
      // Reached through a link, the autosave folder is somewhere else.
      {"the saves folder is a link",
       AutosaveLayout::kFile,
       [](World& w) {
         fs::rename(w.root.path + "/saves", w.root.path + "/elsewhere");
         // The autosave can still be reached under its old path, now through this link, so the run
         // prints that path before it refuses. filesIn follows the link as well, which lets the
         // test compare the same files before and after.
         fs::create_directory_symlink("elsewhere", w.root.path + "/saves");
       },
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder, or the saves folder that holds it, is a link (a\n"
       "        symbolic link or a junction). Links are never followed, so nothing was\n"
       "        changed. Put the folder itself there in place of the link, then run this\n"
       "        again.\n",
       -8},
      {"the autosave's Qrvdata.sds is a folder",
       AutosaveLayout::kNoFile,
       [](World& w) { fs::create_directory(w.saved("Qrvdata.sds")); },
       {},
       "%certify"
       "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
       "Info:   The autosave folder is\n        %s\n"
       "Fatal:  The autosave folder's Qrvdata.sds is not a regular file (a folder, pipe or\n"
       "        device, or a link to one). Move it away, then run this again. Nothing was\n"
       "        changed.\n",
       -8},
  };
  for (const RefusalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, c.layout);
    c.prepare(w);
    // Taken after prepare has spoiled the world and just before the run, so the comparison at the
    // end is with what the run found and not with what makeWorld laid down.
    const std::map<std::string, Bytes> db = filesIn(w.db);
    const std::map<std::string, Bytes> saves = filesIn(w.autosave);
    const RunResult run = runReplacer(w, withClock(c.seams));
    std::string body = c.body;
    // The mark is eight characters long and is accepted only at the start of a body. It is opened
    // up before fill runs, because the text put in its place holds %total marks of its own.
    if (body.rfind("%certify", 0) == 0) body = kCertifyStart + body.substr(8);
    EXPECT_EQ(run.out, replacerTranscript(fill(body, w) + errorLine(c.status)));
    // The printed code is negative, the status is its low byte: -1 gives 255 and -8 gives 248.
    EXPECT_EQ(run.status, c.status & 0xFF);
    EXPECT_EQ(filesIn(w.db), db);
    EXPECT_EQ(filesIn(w.autosave), saves);
  }
}

// A disk without links, with more than 2 GiB free but less than the clean
// and the copies of a 2 GiB autosave: both numbers are said in full. The
// autosave is sparse and older than the database, so only its size counts.
TEST(Replace, RoomAbove2GiBIsSaidInFull) {
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  // INT32_MAX is 2147483647, one byte less than 2 GiB. The file alone still fits a signed 32-bit
  // length, but the sum with the clean and the other copy does not.
  const int64_t autosaveLength = INT32_MAX;
  // Growing the file this way leaves a hole on disks that support it, so little room is really
  // used. w.oldAutosave still has the short bytes, so neither %copies nor expectInvariants fits
  // this world.
  fs::resize_file(w.saved("Qrvdata.sds"), autosaveLength);
  // Changing the size sets the time of the last write to now, so the time has to be set
  // afterwards. This value lies well before kOldTime, which keeps the lines about a newer autosave
  // out of the transcript.
  setTime(w.saved("Qrvdata.sds"), 1000000000);
  // 2147483648 bytes, one more than the autosave's length. It is enough for that one copy but not
  // for the clean and the database's copy on top, and it no longer fits a signed 32-bit number.
  const int64_t free = int64_t{1} << 31;
  // Worked out in 64 bits, for the same reason as the program must do it so: in 32 bits the sum
  // would overflow and the printed number would be wrong.
  const int64_t needed =
      static_cast<int64_t>(w.clean.size()) + autosaveLength + static_cast<int64_t>(w.oldDb.size());
  const std::map<std::string, Bytes> db = filesIn(w.db);
  const RunResult run =
      runReplacer(w, withClock({{"QRV_FREE_SPACE", std::to_string(free)}, {"QRV_NO_LINKS", "1"}}));
  const std::string body =
      std::string(kCertifyStart) +
      "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: %kept objects.\n"
      "Info:   The autosave folder is\n        %s\n"
      "Fatal:  Not enough room in the autosave folder: its disk has\n"
      "        " +
      std::to_string(free) +
      " bytes free, and the cleaned database and the copied backups need\n"
      "        " +
      std::to_string(needed) +
      " there: that disk keeps no second name for a file. Make room on it,\n"
      "        then run this again. Nothing was changed.\n"
      "        The autosave folder is\n"
      "        %s\n"
      "        and the database folder\n"
      "        %db\n";
  EXPECT_EQ(run.out, replacerTranscript(fill(body, w) + errorLine(-7)));
  EXPECT_EQ(run.status, -7 & 0xFF);
  EXPECT_EQ(filesIn(w.db), db);
  // Only the names and the size are checked here. filesIn would load the whole 2 GiB file into
  // memory just to compare zeros.
  std::vector<std::string> saves;
  for (const auto& entry : fs::directory_iterator(w.autosave)) {
    saves.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(saves, std::vector<std::string>{"Qrvdata.sds"});
  EXPECT_EQ(fs::file_size(w.saved("Qrvdata.sds")), static_cast<uintmax_t>(autosaveLength));
}

// Qrvdata.sds already put in place, but the autosave not done (its old file
// backed up, then gone): a run without Qrvdata.out finishes it.
TEST(Replace, ARunAfterTheLastRenameFinishesTheAutosave) {
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  ASSERT_EQ(runReplacer(w, withClock()).status, 0);
  // Takes the clean away from the autosave folder but leaves its backup. What the next run finds
  // is a finished database beside an autosave folder without its file.
  fs::remove(w.saved("Qrvdata.sds"));
  const RunResult run = runReplacer(w, withClock());
  // Only the end of the output is compared. The lines before it, about the missing Qrvdata.out and
  // the newest backup, are already checked in full by HappyPaths.
  EXPECT_TRUE(endsWith(
      run.out,
      fill("Info:   Qrvdata.sds is that backup, cleaned and with its count set: an earlier run\n"
           "        put it in place. Only what is missing is done now.\n"
           "Info:   The autosave folder is\n"
           "        %s\n"
           "Info:   The cleaned database written there, checked and renamed to\n"
           "        %s/Qrvdata.sds\n"
           "Info:   Done! Qrvdata.sds is the cleaned database, with %kept objects.\n"
           "        The old Qrvdata.sds is kept as Qrvdata.sds.2026-12-14_15-30-12.bak\n"
           "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"
           "        To go back to the old database before the server saves, run qrvrestore.\n"
           "        You can start your server now.\n"
           "\nPress any key to exit...",
           w)))
      << run.out;
  EXPECT_EQ(run.status, 0);
  expectFinished(w, "after the second run");
  // The backup made by the first run must still hold the old autosave: the second run writes a new
  // file beside it and has nothing to back up.
  EXPECT_EQ(readFile(w.saved(kBackup)), w.oldAutosave);
}

// After a finished run the server ran and saved its autosave: a run again
// leaves that save as it is, whatever its time, and adds no backup.
TEST(Replace, ARunAfterTheLastRenameLeavesALaterAutosave) {
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  ASSERT_EQ(runReplacer(w, withClock()).status, 0);
  // In this layout otherWorld is also what the old autosave held, so the bytes equal those of its
  // backup. The run must still report them as the server's own later save, since Qrvdata.sds is
  // already in place and the autosave is not the clean.
  writeFile(w.saved("Qrvdata.sds"), databases().otherWorld);
  const std::map<std::string, Bytes> dbBefore = filesIn(w.db);
  const std::map<std::string, Bytes> savesBefore = filesIn(w.autosave);
  const RunResult run = runReplacer(w, withClock());
  EXPECT_TRUE(endsWith(
      run.out,
      fill("Info:   Qrvdata.sds is that backup, cleaned and with its count set: an earlier run\n"
           "        put it in place. Only what is missing is done now.\n"
           "Info:   The autosave folder is\n"
           "        %s\n"
           "Info:   The autosave folder's Qrvdata.sds is not the cleaned database: the server\n"
           "        has saved there since it was put in place. It is left as it is:\n"
           "        %s/Qrvdata.sds\n"
           "Info:   Done! Qrvdata.sds is the cleaned database, with %kept objects.\n"
           "        The old Qrvdata.sds is kept as Qrvdata.sds.2026-12-14_15-30-12.bak\n"
           "        The old autosave is kept as\n"
           "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
           "        The autosave folder's Qrvdata.sds is the server's own later save (see "
           "above).\n"
           "        To go back to the old database before the server saves, run qrvrestore.\n"
           "        You can start your server now.\n"
           "\nPress any key to exit...",
           w)))
      << run.out;
  EXPECT_EQ(run.status, 0);
  // Both folders must be exactly as before. Putting the clean there again would throw away what
  // the server saved since the first run.
  EXPECT_EQ(filesIn(w.db), dbBefore);
  EXPECT_EQ(filesIn(w.autosave), savesBefore);
}

// ---- Names that are taken, and the old file's owner and mode ----

TEST(Replace, PlantedNamesAreNeverWrittenOver) {
  // Both ways of making a backup have to respect a name that is taken. The first case links the
  // old file; the second has the link refused with EXDEV, so the backup is a checked copy that
  // must get its final name without replacing the planted file.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> seams;
    const char* databaseLine;
  } kCases[] = {
      {"links",
       {},
       "Info:   Qrvdata.sds backed up as Qrvdata.sds.2026-12-14_15-30-12_2.bak (a link).\n"},
      {"copies",
       {{"QRV_FAIL_LINK", "EXDEV"}},
       "Info:   Qrvdata.sds copied and checked as Qrvdata.sds.2026-12-14_15-30-12_2.bak.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, AutosaveLayout::kFile);
    const Bytes other = {'n', 'o', 't', ' ', 'o', 'u', 'r', 's'};
    // The first backup name is taken in both folders, by bytes that are neither a database nor the
    // clean. The backups must move on to kBackup2 in each folder.
    const std::map<std::string, Bytes> planted = {{w.file(kBackup), other},
                                                  {w.saved(kBackup), other}};
    for (const auto& [path, bytes] : planted) writeFile(path, bytes);
    // A leftover under the autosave's new file's name is a killed run's: it
    // goes, as Qrvdata.out.tmp does before a clean.
    writeFile(w.saved("Qrvdata.sds.tmp"), other);
    const RunResult run = runReplacer(w, withClock(c.seams));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.databaseLine), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(fill("        %s/Qrvdata.sds.2026-12-14_15-30-12_2.bak\n", w)),
              std::string::npos)
        << run.out;
    // Passing `planted` does two things: the foreign .bak files are not judged as backups of the
    // old database, and each must still have the bytes it was given.
    expectInvariants(w, planted, "after the run");
    expectFinished(w, "after the run");
    EXPECT_EQ(readFile(w.file(kBackup2)), w.oldDb);
    EXPECT_EQ(readFile(w.saved(kBackup2)), w.oldAutosave);
  }
}

// A link under a backup's name, this second's or one dated ahead, is no
// backup: it would reach the very file it stands for. The backups take the
// next names, links are never followed, and a run again loads no link as
// the newest backup.
TEST(Replace, LinksUnderBackupNamesAreNoBackups) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> seams;
  } kCases[] = {
      {"links", {}},
      // As on exFAT through FUSE: no links, no rename that keeps a name.
      {"copies", {{"QRV_FAIL_LINK", "EPERM"}, {"QRV_FAIL_NOREPLACE", "EINVAL"}}},
  };
  // Dated far ahead of the run's clock, so by name alone it would be the newest backup. Through
  // the link it would give Qrvdata.sds itself, and a later run would compare the database with its
  // own contents.
  const std::string kAhead = "Qrvdata.sds.2099-01-01_00-00-00.bak";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, AutosaveLayout::kFile);
    for (const std::string& folder : {w.db, w.autosave}) {
      // The relative target is the file beside the link, so each link leads to the very file that
      // is to be backed up. Once the run is done, the same link leads to the clean.
      fs::create_symlink("Qrvdata.sds", folder + "/" + kBackup);
      fs::create_symlink("Qrvdata.sds", folder + "/" + kAhead);
    }
    const RunResult run = runReplacer(w, withClock(c.seams));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(
        run.out.find("        The old Qrvdata.sds is kept as " + std::string(kBackup2) + "\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("        The old autosave is kept as\n        " + w.saved(kBackup2) + "\n"),
        std::string::npos)
        << run.out;
    // The files are checked one by one because expectInvariants reads through links: it would see
    // the clean under the two planted .bak names and report false backups.
    EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.clean);
    EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.clean);
    EXPECT_EQ(readFile(w.file(kBackup2)), w.oldDb);
    EXPECT_EQ(readFile(w.saved(kBackup2)), w.oldAutosave);
    EXPECT_FALSE(fs::exists(w.file("Qrvdata.out")));
    for (const std::string& folder : {w.db, w.autosave}) {
      for (const std::string& name : {std::string(kBackup), kAhead}) {
        // Looks at the link itself. A run that wrote through it, or replaced it with a real
        // backup, would fail here or at the comparison of the target.
        EXPECT_TRUE(fs::is_symlink(folder + "/" + name)) << folder << "/" << name;
        EXPECT_EQ(fs::read_symlink(folder + "/" + name), "Qrvdata.sds");
      }
    }
    // A run again finds the job done against the newest real backup.
    const RunResult again = runReplacer(w, withClock(c.seams));
    EXPECT_EQ(again.status, 0) << again.out;
    // The links are still there for this run, one of them dated 2099. Naming kBackup2 shows that
    // the choice is made among regular files and not by the latest date alone.
    EXPECT_NE(again.out.find("against the newest backup, " + std::string(kBackup2) + "...\n"),
              std::string::npos)
        << again.out;
  }
}

// A real exFAT disk through FUSE (a USB disk on a Linux server): no links,
// no rename that keeps a name, no exchange. The job finishes there with
// checked copies, and a run again finds it done.
TEST(Replace, FinishesOnExFatThroughFuse) {
  World w;
  // Declared after the world and therefore destroyed before it, so the mount goes before the
  // scratch folder that holds its mount point.
  const iotest::ExFatMount disk(w.root.file("disk"), "16M");
  // Where the disk cannot be mounted, the test is skipped with the reason and does not fail. The
  // injected failures in LinksUnderBackupNamesAreNoBackups still cover the path without links
  // there.
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // The whole world is laid on the mounted disk, both the database and the autosave, while w.root
  // stays the scratch folder outside it.
  makeWorld(w, AutosaveLayout::kFile, disk.path());
  const RunResult run = runReplacer(w, withClock());
  ASSERT_EQ(run.status, 0) << run.out;
  // Proves that the disk really refused the link: on a disk with links the line would say that the
  // file was backed up as a link, and the test would show nothing new.
  EXPECT_NE(
      run.out.find("Info:   Qrvdata.sds copied and checked as " + std::string(kBackup) + ".\n"),
      std::string::npos)
      << run.out;
  expectInvariants(w, {}, "after the run");
  expectFinished(w, "after the run");
  EXPECT_EQ(readFile(w.file(kBackup)), w.oldDb);
  EXPECT_EQ(readFile(w.saved(kBackup)), w.oldAutosave);
  const RunResult again = runReplacer(w, withClock());
  EXPECT_EQ(again.status, 0) << again.out;
  expectFinished(w, "after a run again");
}

TEST(Replace, TheNewDatabaseTakesTheOldOnesOwnerAndMode) {
  World w;
  makeWorld(w, AutosaveLayout::kNoFolder);
  // Giving a file to another user needs root, so without it the ASSERT ends the test here. The
  // owner set is neither root nor the user that runs the test.
  ASSERT_EQ(chown(w.file("Qrvdata.sds").c_str(), 65534, 65534), 0);
  // Read-only for owner and group and closed to others. The clean has to take over exactly this
  // mode, and the run must say so, because the server could not save into such a file.
  ASSERT_EQ(chmod(w.file("Qrvdata.sds").c_str(), 0440), 0);
  const RunResult run = runReplacer(w, withClock());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Info:   The old Qrvdata.sds was read-only, so the new one is read-only "
                         "too.\n"
                         "        If the server must save into it, clear that first (see its "
                         "properties).\n"
                         "Info:   Qrvdata.out renamed to Qrvdata.sds"),
            std::string::npos)
      << run.out;
  expectFinished(w, "after the run");
  struct stat info {};
  ASSERT_EQ(stat(w.file("Qrvdata.sds").c_str(), &info), 0);
  // The mask drops the bits for the kind of file and keeps the permissions with the setuid, setgid
  // and sticky bits. The number is octal, as in the chmod above.
  EXPECT_EQ(info.st_mode & 07777, 0440u);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

// Another user's files, links refused (as protected links refuse them to a
// user who does not own the file): every file the run makes keeps its
// original's owner and mode, never one more open.
TEST(Replace, EveryFileMadeKeepsItsOriginalsOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files another user";
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  // The user and the group have different numbers, so a run that mixed the two up or set only one
  // of them would be found out.
  ASSERT_EQ(chown(w.file("Qrvdata.sds").c_str(), 1234, 1235), 0);
  ASSERT_EQ(chmod(w.file("Qrvdata.sds").c_str(), 0640), 0);
  ASSERT_EQ(chown(w.saved("Qrvdata.sds").c_str(), 1234, 1235), 0);
  // Stricter than the database's 0640. The clean that goes into the autosave folder must take the
  // mode of the autosave it replaces and not that of Qrvdata.sds, which would open it to the
  // group.
  ASSERT_EQ(chmod(w.saved("Qrvdata.sds").c_str(), 0600), 0);
  // With links refused the backups are new files. A link would share the old file's owner and mode
  // by itself, so only copies put the run's own handling of them to the test.
  const RunResult run = runReplacer(w, withClock({{"QRV_FAIL_LINK", "EPERM"}}));
  ASSERT_EQ(run.status, 0) << run.out;
  expectFinished(w, "after the run");
  const struct {
    std::string path;
    mode_t mode;
  } kMade[] = {
      {w.file("Qrvdata.sds"), 0640},
      {w.file(kBackup), 0640},
      {w.saved("Qrvdata.sds"), 0600},
      {w.saved(kBackup), 0600},
  };
  for (const auto& made : kMade) {
    struct stat info {};
    ASSERT_EQ(stat(made.path.c_str(), &info), 0) << made.path;
    EXPECT_EQ(info.st_mode & 07777, made.mode) << made.path;
    EXPECT_EQ(info.st_uid, 1234u) << made.path;
    EXPECT_EQ(info.st_gid, 1235u) << made.path;
  }
}

TEST(Replace, AnOwnerTheSystemWillNotGiveIsSaid) {
  World w;
  makeWorld(w, AutosaveLayout::kNoFolder);
  // The run's user may replace the database, but not give a file to root.
  ASSERT_EQ(chmod(w.root.path.c_str(), 0755), 0);
  // Replacing a file needs write access to its folder and not to the file. An open folder lets the
  // run's user rename Qrvdata.out over a database that belongs to someone else.
  ASSERT_EQ(chmod(w.db.c_str(), 0777), 0);
  // Qrvdata.out goes to the run's user, while Qrvdata.sds stays with the user that runs the test.
  // The run should now pass on the old owner and cannot.
  ASSERT_EQ(chown(w.file("Qrvdata.out").c_str(), 65534, 65534), 0);
  const RunResult run = runReplacer(w, {.args = {}, .asNobody = true});
  EXPECT_EQ(run.status, 0) << run.out;
  // The notice is expected right before the rename line, so the user is told before the new file
  // stands under its final name. The run still ends with status 0: a wrong owner does not stop the
  // job.
  EXPECT_NE(run.out.find("Info:   Qrvdata.out could not be given the owner of the old Qrvdata.sds: "
                         "the new\n"
                         "        Qrvdata.sds belongs to the user that ran this. If the server "
                         "runs as another\n"
                         "        user, give it the file before you start it.\n"
                         "Info:   Qrvdata.out renamed to Qrvdata.sds"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.clean);
}

// The check for a writer holding Qrvdata.sds or the autosave open (a read
// lease) cannot be made on another user's file, nor where the disk has no
// leases: the run says so for each file, before its first change, and goes
// on.
TEST(Replace, AWriterCheckThatCannotBeMadeIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files another user";
  constexpr char kNotOwner[] =
      "        This user does not own it: only its owner or an administrator can ask. Make\n"
      "        sure the server is stopped, or run this as the file's owner or as an\n"
      "        administrator.\n";
  constexpr char kNoLeases[] =
      "        Its disk cannot tell (it keeps no leases). Make sure the server is stopped.\n";
  // The start shared by each notice of this kind; the name of the file follows it. The test also
  // searches for this part alone, to make sure that the other file is not mentioned.
  const std::string line =
      "Info:   Couldn't check whether another program (the server?) has open to write ";
  const struct {
    const char* name;
    bool databaseOurs;  // Qrvdata.sds belongs to the run's user
    bool autosaveOurs;
    bool noLeases;
    // Where both files are spoken of, %LINES separates the two notices, because other lines of the
    // transcript stand between them. fill does not know this mark and leaves it in place.
    std::string said;  // with %s for the autosave folder
  } kCases[] = {
      {"Qrvdata.sds of another user", false, true, false, line + "Qrvdata.sds\n" + kNotOwner},
      {"the autosave of another user", true, false, false, line + "%s/Qrvdata.sds\n" + kNotOwner},
      {"a disk without leases", true, true, true,
       line + "Qrvdata.sds\n" + kNoLeases + "%LINES" + line + "%s/Qrvdata.sds\n" + kNoLeases},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, AutosaveLayout::kFile);
    ASSERT_EQ(chmod(w.root.path.c_str(), 0755), 0);
    // The run's user needs access to the whole path down to the autosave and the right to create
    // and rename files in both folders. makeWorld created them as the user that runs the test.
    for (const std::string& folder : {w.db, w.root.path + "/saves", w.autosave}) {
      ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    }
    ASSERT_EQ(chown(w.file("Qrvdata.out").c_str(), 65534, 65534), 0);
    // A file that is not given away here stays with root, which is what makes the check impossible
    // for the run's user. Each of the first two cases leaves exactly one of the two files that
    // way.
    if (c.databaseOurs) {
      ASSERT_EQ(chown(w.file("Qrvdata.sds").c_str(), 65534, 65534), 0);
    }
    if (c.autosaveOurs) {
      ASSERT_EQ(chown(w.saved("Qrvdata.sds").c_str(), 65534, 65534), 0);
    }
    RunOptions options = withClock(
        c.noLeases ? std::vector<std::pair<std::string, std::string>>{{"QRV_NO_LEASE", "1"}}
                   : std::vector<std::pair<std::string, std::string>>{});
    options.asNobody = true;
    const RunResult run = runReplacer(w, options);
    EXPECT_EQ(run.status, 0) << run.out;
    // Said before the first change, each where its file is loaded.
    const std::string said = fill(c.said, w);
    const size_t split = said.find("%LINES");
    // Without the mark `split` is npos, and substr then gives the whole text, so a case with a
    // single notice goes the same way.
    const std::string first = said.substr(0, split);
    const size_t at = run.out.find(first);
    EXPECT_NE(at, std::string::npos) << run.out;
    EXPECT_LT(at, run.out.find("Info:   Qrvdata.sds backed up")) << run.out;
    if (split != std::string::npos) {
      // Six is the length of %LINES. The second notice is looked for on its own and must also come
      // before the database's backup, which is the first change the run reports.
      const std::string second = said.substr(split + 6);
      EXPECT_NE(run.out.find(second), std::string::npos) << run.out;
      EXPECT_LT(run.out.find(second), run.out.find("Info:   Qrvdata.sds backed up")) << run.out;
    } else {
      // In the cases with one foreign file, the other belongs to the run's user and could be
      // checked. A second notice after the first would mean that the run complains about a file it
      // was able to ask about.
      EXPECT_EQ(run.out.find(line, at + 1), std::string::npos) << "said of the other file too";
    }
    EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.clean);
    EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.clean);
  }
}

// The probe of whether a disk keeps links leaves its link when a removal
// fails (an I/O error injected on unlink): the names the guide lists with
// the scratch files, which the next run's probe removes first.
TEST(Replace, AProbeLeftBehindIsRemovedByTheNextRun) {
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  // The failure is aimed at one scratch name, so the run's other removals still work. The run is
  // expected to end with status 0 all the same: a probe left behind does not spoil the job.
  const RunResult run = runReplacer(
      w, withClock({{"QRV_NEW_FILE", "qrvlinkprobe.link.tmp"}, {"QRV_FAIL_CALL", "unlink-tmp"}}));
  EXPECT_EQ(run.status, 0) << run.out;
  // Makes sure that the seam did what it was meant to. Without a leftover the checks after the
  // second run would pass without having tested anything.
  ASSERT_TRUE(fileExists(w.file("qrvlinkprobe.link.tmp"))) << "the seam left no probe";
  // Run again with nothing to do but look: the probe goes.
  const RunResult again = runReplacer(w, withClock());
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_FALSE(fileExists(w.file("qrvlinkprobe.link.tmp")));
  EXPECT_FALSE(fileExists(w.saved("qrvlinkprobe.link.tmp")));
  EXPECT_FALSE(fileExists(w.file("qrvlinkprobe.tmp")));
}

// ---- A failing system call at each step ----

struct FaultCase {
  const char* name;
  AutosaveLayout layout;
  std::vector<std::pair<std::string, std::string>> seams;  // values filled as the texts are
  std::string ending;  // what the run's output ends with, before the prompt
  // Tells which step failed: -10 for the backups, -11 for the autosave's new file and -12 for the
  // last rename. A 0 marks a trouble that the run is expected to get over.
  int status;
};

// Breaks one call at a time, checks the words the run ends with against what is really on disk,
// then runs again without the fault. The second run must finish from whatever the first one left,
// without any cleaning up by hand.
TEST(Replace, AFailedCallLeavesWhatItSaysAndASecondRunFinishes) {
  using S = std::vector<std::pair<std::string, std::string>>;
  // Two settings that belong together: the link is refused, so the backup becomes a copy, and the
  // fault added by a case is aimed at the copy's scratch name instead of at the run's other new
  // files.
  const S exdev = {{"QRV_FAIL_LINK", "EXDEV"}, {"QRV_NEW_FILE", ".bak.tmp"}};
  // `seams` is taken by value, so the shared lists exdev and autosave stay as they are and a case
  // cannot pass its fault on to the next one.
  const auto with = [](S seams, S more) {
    seams.insert(seams.end(), more.begin(), more.end());
    return seams;
  };
  // The folder is part of the name so that the fault meets the autosave's new file and not a file
  // of the same kind in the database folder.
  const S autosave = {{"QRV_NEW_FILE", "Auto Save/Qrvdata.sds.tmp"}};
  const std::string notReplaced =
      "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n";
  const std::string again =
      "        Run this again once the cause is mended: it finishes the job.\n";
  // Both backups exist by the time the autosave is written, so a failure from there on must name
  // both. Cases that fail earlier, or that had no old autosave, do not use this text.
  const std::string keptBoth =
      "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n"
      "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n";
  const FaultCase kCases[] = {
      {"a link fails",
       AutosaveLayout::kFile,
       {{"QRV_FAIL_LINK", "EIO"}},
       "Fatal:  Couldn't back up Qrvdata.sds as Qrvdata.sds.2026-12-14_15-30-12.bak: "
       "Input/output error.\n" +
           notReplaced + again,
       -10},
      {"links refused: checked copies", AutosaveLayout::kFile, exdev,
       "Info:   Qrvdata.sds copied and checked as Qrvdata.sds.2026-12-14_15-30-12.bak.\n"
       "Info:   The autosave folder's Qrvdata.sds copied and checked as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "Info:   The cleaned database written there, checked and renamed to\n"
       "        %s/Qrvdata.sds\n"
       "Info:   Qrvdata.out renamed to Qrvdata.sds, replacing the old one.\n"
       "Info:   Done! Qrvdata.sds is the cleaned database, with %kept objects.\n"
       "        The old Qrvdata.sds is kept as Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "        The old autosave is kept as\n"
       "        %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"
       "        To go back to the old database before the server saves, run qrvrestore.\n"
       "        You can start your server now.\n",
       0},
      {"links refused (EPERM), the copy cannot be made",
       AutosaveLayout::kFile,
       {{"QRV_FAIL_LINK", "EPERM"}, {"QRV_NEW_FILE", ".bak.tmp"}, {"QRV_FAIL_CALL", "create"}},
       "Fatal:  Couldn't create Qrvdata.sds.2026-12-14_15-30-12.bak.tmp: Input/output error.\n" +
           notReplaced + again,
       -10},
      {"the copy's write fails", AutosaveLayout::kFile, with(exdev, {{"QRV_FAIL_WRITE", "ENOSPC"}}),
       "Fatal:  Couldn't write Qrvdata.sds.2026-12-14_15-30-12.bak.tmp: No space left on "
       "device.\n" +
           notReplaced + again,
       -10},
      {"the copy's flush fails", AutosaveLayout::kFile, with(exdev, {{"QRV_FAIL_FLUSH", "EIO"}}),
       "Fatal:  Couldn't flush Qrvdata.sds.2026-12-14_15-30-12.bak.tmp to the disk: "
       "Input/output error.\n" +
           notReplaced + again,
       -10},
      {"the copy's read-back fails", AutosaveLayout::kFile,
       with(exdev, {{"QRV_FAIL_CALL", "read"}}),
       "Fatal:  Couldn't read back Qrvdata.sds.2026-12-14_15-30-12.bak.tmp: Input/output "
       "error.\n" +
           notReplaced + again,
       -10},
      {"the copy reads back other than written", AutosaveLayout::kFile,
       with(exdev, {{"QRV_FAIL_CALL", "corrupt"}}),
       "Fatal:  Qrvdata.sds.2026-12-14_15-30-12.bak.tmp read back other than it was written: "
       "the disk, or its\n"
       "        connection, is failing. Check the disk, then run this again.\n" +
           notReplaced + again,
       -10},
      {"the copy's rename fails", AutosaveLayout::kFile, with(exdev, {{"QRV_FAIL_CALL", "rename"}}),
       "Fatal:  Couldn't rename Qrvdata.sds.2026-12-14_15-30-12.bak.tmp to "
       "Qrvdata.sds.2026-12-14_15-30-12.bak: Input/output error.\n" +
           notReplaced + again,
       -10},
      {"the disk is full for the copy", AutosaveLayout::kFile,
       with(exdev, {{"QRV_FREE_SPACE", "%clean"}}),
       "Fatal:  Not enough room for Qrvdata.sds.2026-12-14_15-30-12.bak: the disk has %clean "
       "bytes free here,\n"
       "        and the copy needs %dbsize. Free room on that disk: move other\n"
       "        files off it, or delete them; the server's folders stay where they\n"
       "        are. Then run this again.\n" +
           notReplaced + again,
       -10},
      {"the autosave's new file cannot be made", AutosaveLayout::kFile,
       with(autosave, {{"QRV_FAIL_CALL", "create"}}),
       "Fatal:  Couldn't create %s/Qrvdata.sds.tmp: Input/output error.\n" + notReplaced +
           keptBoth + kAutosaveAsItWas + again,
       -11},
      {"the autosave's write fails", AutosaveLayout::kFile,
       with(autosave, {{"QRV_FAIL_WRITE", "ENOSPC"}}),
       "Fatal:  Couldn't write %s/Qrvdata.sds.tmp: No space left on device.\n" + notReplaced +
           keptBoth + kAutosaveAsItWas + again,
       -11},
      {"the autosave's flush fails", AutosaveLayout::kFile,
       with(autosave, {{"QRV_FAIL_FLUSH", "EIO"}}),
       "Fatal:  Couldn't flush %s/Qrvdata.sds.tmp to the disk: Input/output error.\n" +
           notReplaced + keptBoth + kAutosaveAsItWas + again,
       -11},
      {"the autosave's read-back fails", AutosaveLayout::kFile,
       with(autosave, {{"QRV_FAIL_CALL", "read"}}),
       "Fatal:  Couldn't read back %s/Qrvdata.sds.tmp: Input/output error.\n" + notReplaced +
           keptBoth + kAutosaveAsItWas + again,
       -11},
      {"the autosave's rename fails", AutosaveLayout::kFile,
       with(autosave, {{"QRV_FAIL_CALL", "rename"}}),
       "Fatal:  Couldn't rename %s/Qrvdata.sds.tmp to %s/Qrvdata.sds: Input/output error.\n" +
           notReplaced + keptBoth + kAutosaveAsItWas + again,
       -11},
      {"the rename into an empty autosave folder fails", AutosaveLayout::kNoFile,
       with(autosave, {{"QRV_FAIL_CALL", "rename"}}),
       "Fatal:  Couldn't rename %s/Qrvdata.sds.tmp to %s/Qrvdata.sds: Input/output error.\n" +
           notReplaced + "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n" + again,
       -11},
      {"Qrvdata.out cannot be renamed",
       AutosaveLayout::kFile,
       {{"QRV_FAIL_CALL", "rename-out"}},
       "Fatal:  Couldn't rename Qrvdata.out to Qrvdata.sds: Input/output error.\n" + notReplaced +
           keptBoth + kAutosaveIsClean + again,
       -12},
      // The names have changed whatever the sync says: the run is done.
      {"the folder sync fails",
       AutosaveLayout::kFile,
       {{"QRV_FAIL_FOLDER", "sync"}},
       "        The autosave folder's Qrvdata.sds is the cleaned database too.\n"
       "        To go back to the old database before the server saves, run qrvrestore.\n"
       "        You can start your server now.\n",
       0},
  };
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, c.layout);
    S seams = c.seams;
    // Lets a setting depend on the world's sizes. For the full disk %clean becomes the size of the
    // clean: that much room passes the first check, which counts on links, but is too little for
    // the copy of the old database, which needs %dbsize.
    for (auto& [name, value] : seams) value = fill(value, w);
    const RunResult run = runReplacer(w, withClock(seams));
    std::string ending = fill(c.ending, w);
    // A run that got over its fault ends with its normal closing lines, so the error line is added
    // only for the cases that stop.
    if (c.status != 0) ending += errorLine(c.status);
    ending += "\nPress any key to exit...";
    EXPECT_TRUE(endsWith(run.out, ending)) << run.out << "\n--- does not end with ---\n" << ending;
    EXPECT_EQ(run.status, c.status & 0xFF);
    expectInvariants(w, {}, "after the failed run");
    if (c.status == 0) {
      expectFinished(w, "after the run");
      continue;
    }
    // Stricter than expectInvariants, which would also accept the clean here. Each failing case
    // tells the user that Qrvdata.sds was not replaced and that Qrvdata.out is still there, so
    // both must be literally true.
    EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.oldDb) << "said as it was";
    EXPECT_EQ(readFile(w.file("Qrvdata.out")), w.clean) << "said still there";
    // The same clock again and no fault. A backup the first run finished holds the right bytes and
    // must be used as it is; the closing lines checked below still name kBackup and not a _2 file.
    const RunResult second = runReplacer(w, withClock());
    EXPECT_EQ(second.status, 0) << second.out;
    expectInvariants(w, {}, "after the second run");
    expectFinished(w, "after the second run");
    // Its closing lines name both backups, whichever run made them.
    EXPECT_NE(
        second.out.find("        The old Qrvdata.sds is kept as " + std::string(kBackup) + "\n"),
        std::string::npos)
        << second.out;
    // Where the autosave folder was empty at the start there was nothing to back up, so its
    // closing line is not expected.
    if (!fs::exists(w.saved(kBackup))) continue;
    EXPECT_NE(
        second.out.find("        The old autosave is kept as\n        " + w.saved(kBackup) + "\n"),
        std::string::npos)
        << second.out;
  }
}

// The server saves while the run writes the autosave: nothing more is
// changed, and the run says what it made.
TEST(Replace, ADatabaseSavedDuringTheRunStopsIt) {
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  // Three settings work together: wait for the autosave's scratch file, act when it is written,
  // and change Qrvdata.sds in place. By then both backups are made, but the clean has not yet
  // taken a final name.
  const RunResult run = runReplacer(w, withClock({{"QRV_NEW_FILE", "Auto Save/Qrvdata.sds.tmp"},
                                                  {"QRV_MOVE_INPUT_AT", "write"},
                                                  {"QRV_MOVE_INPUT", "inplace"}}));
  // The database's backup is a hard link, so a write in place changes it along with Qrvdata.sds.
  // The run must say that this backup no longer holds the old database, instead of promising a way
  // back that is gone.
  EXPECT_TRUE(endsWith(
      run.out,
      fill("Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
           "        server?) wrote to it. Stop the server, then run qrvclean again.\n"
           "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n"
           "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak, but it is Qrvdata.sds itself "
           "under a second name,\n"
           "        and the server wrote into both: it no longer holds the old database.\n"
           "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
           "        The autosave folder's Qrvdata.sds is as it was.\n"
           "        Run this again once the cause is mended: it finishes the job.\n"
           "Fatal:  Error (-9) encountered. Shutting down.\n"
           "\nPress any key to exit...",
           w)))
      << run.out;
  EXPECT_EQ(run.status, -9 & 0xFF);
  // expectInvariants cannot be used in this test, since Qrvdata.sds is now neither the old
  // database nor the clean. The files the run answers for are checked one by one instead.
  EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.oldAutosave);
  EXPECT_EQ(readFile(w.file("Qrvdata.out")), w.clean);
  EXPECT_NE(readFile(w.file("Qrvdata.sds")), w.oldDb) << "the seam did not save";
  EXPECT_FALSE(fileExists(w.saved("Qrvdata.sds.tmp")));
}

// The server saves just before the last step of the autosave or of the
// database, in place or by a rename: the save is found after the names are
// exchanged, and put back under its name; the run stops with -9, and
// nothing is lost.
TEST(Replace, ASaveAtTheLastMomentIsKept) {
  // Covers a save in place, a save by a rename and a file merely held open, so the same text is
  // expected for all three autosave cases. The database has a text of its own for each.
  constexpr char kAutosaveCause[] =
      "Fatal:  Another program (the server?) wrote %s/Qrvdata.sds, or holds it open to\n"
      "        write, while its replacement was being written. It is left as it is. Stop\n"
      "        that program, then run this again.\n";
  const struct {
    const char* name;
    const char* point;
    // The kind of interference: "inplace" writes into the file, "replace" puts a new file under
    // its name, and "hold" leaves the bytes alone but keeps the file open to write.
    const char* how;
    bool autosave;  // the autosave is saved, not Qrvdata.sds
    const char* cause;
  } kCases[] = {
      {"the database, in place", "swap-database", "inplace", false,
       "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
       "        server?) wrote to it. Stop the server, then run qrvclean again.\n"},
      {"the database, by a rename", "swap-database", "replace", false,
       "Fatal:  Qrvdata.sds was replaced while it was being cleaned: another program (the\n"
       "        server?) saved a new one. Stop the server, then run qrvclean again.\n"},
      {"the autosave, in place", "swap-autosave", "inplace", true, kAutosaveCause},
      {"the autosave, by a rename", "swap-autosave", "replace", true, kAutosaveCause},
      // Held open to write: a write after the check would reach the backup.
      {"the database, held open", "swap-database", "hold", false,
       "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?),\n"
       "        so it is not replaced. Stop the server, then run this again.\n"},
      {"the autosave, held open", "swap-autosave", "hold", true, kAutosaveCause},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, AutosaveLayout::kFile);
    // The seam is given the file's name as the run uses it: a full path for the autosave and a
    // bare name for the database, which lies in the run's own folder.
    const std::string moved = c.autosave ? w.saved("Qrvdata.sds") : "Qrvdata.sds";
    const RunResult run = runReplacer(w, withClock({{"QRV_MOVE_INPUT_AT", c.point},
                                                    {"QRV_MOVE_INPUT", c.how},
                                                    {"QRV_MOVE_FILE", moved}}));
    // A save in place reaches the backup, a link to the very file.
    const std::string keptDatabase =
        !c.autosave && std::string(c.how) == "inplace"
            ? "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak, but it is Qrvdata.sds itself "
              "under "
              "a second name,\n"
              "        and the server wrote into both: it no longer holds the old database.\n"
            : "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n";
    // The autosave is finished before the database is touched. When the database is the one saved,
    // the autosave is therefore already the clean; when the autosave is the one saved, the run
    // leaves it to the server.
    const std::string state =
        c.autosave
            ? "        The autosave folder's Qrvdata.sds is left to the server (see above).\n"
            : "        The autosave folder's Qrvdata.sds is the cleaned database.\n";
    EXPECT_TRUE(endsWith(
        run.out,
        fill(std::string(c.cause) +
                 "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n" +
                 keptDatabase + "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n" + state +
                 "        Run this again once the cause is mended: it finishes the job.\n"
                 "Fatal:  Error (-9) encountered. Shutting down.\n"
                 "\nPress any key to exit...",
             w)))
        << run.out;
    EXPECT_EQ(run.status, -9 & 0xFF);
    // The save stands under its name, the old file in its backup, the clean
    // in Qrvdata.out.
    const Bytes saved = readFile(c.autosave ? w.saved("Qrvdata.sds") : w.file("Qrvdata.sds"));
    const bool held = std::string(c.how) == "hold";
    if (held) {
      // Holding a file open changes no bytes, so the old contents must be back under the name
      // after the exchange has been undone.
      EXPECT_EQ(saved, c.autosave ? w.oldAutosave : w.oldDb);
    } else {
      EXPECT_NE(saved, c.autosave ? w.oldAutosave : w.oldDb) << "the seam did not save";
    }
    // Whatever the interference, the clean must not stay under the name the server is using. Left
    // there, it would hide the save that the server has just made.
    EXPECT_NE(saved, w.clean);
    EXPECT_EQ(readFile(w.file("Qrvdata.out")), w.clean);
    // A backup is a link: a save in place reaches it too, and only then.
    const bool byRename = std::string(c.how) != "inplace";
    if (c.autosave) {
      EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.oldDb);
      if (byRename) {
        EXPECT_EQ(readFile(w.saved(kBackup)), w.oldAutosave);
      }
    } else {
      // The database was the last step, so the clean in the autosave folder stays although the run
      // ends with an error. The next run finds it there already.
      EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.clean);
      if (byRename) {
        EXPECT_EQ(readFile(w.file(kBackup)), w.oldDb);
      }
    }
    // The exchange puts the old file under the scratch name for a moment. After it has been
    // undone, no such name may be left in either folder.
    EXPECT_FALSE(fileExists(w.saved("Qrvdata.sds.tmp")));
    EXPECT_FALSE(fileExists(w.file("Qrvdata.out.tmp")));
  }
}

// The server saves by a rename just after the last exchange of the
// autosave or of the database, or while the old file it swapped out is
// checked, onto the name the clean has just taken: the save stays under
// it, never swapped back nor removed; the old file, backed up, goes from
// the scratch name, and the lines say what stands.
TEST(Replace, ASaveJustAfterTheLastExchangeStays) {
  // The only ending in this test where Qrvdata.out is gone: its file had already taken the name
  // Qrvdata.sds when the save replaced it. The clean then remains in the autosave folder alone.
  constexpr char kDatabaseSaved[] =
      "Fatal:  Qrvdata.sds was replaced while it was being cleaned: another program (the\n"
      "        server?) saved a new one. Stop the server, then run qrvclean again.\n"
      "        Qrvdata.sds is the file saved under its name just after the cleaned database\n"
      "        took it: that save is left as it is, and the cleaned database is gone.\n"
      "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n"
      "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
      "        The autosave folder's Qrvdata.sds is the cleaned database.\n";
  // Stops one step earlier than the database's text: Qrvdata.sds has not been touched and
  // Qrvdata.out is still there, so a run again can start from it.
  constexpr char kAutosaveSaved[] =
      "Fatal:  Another program (the server?) saved %s/Qrvdata.sds again just as its\n"
      "        replacement took that name. Its save is left as it is, and %s/Qrvdata.sds.tmp,\n"
      "        if it is there, is the file as it was before. Stop that program, then run\n"
      "        this again.\n"
      "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n"
      "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n"
      "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
      "        The autosave folder's Qrvdata.sds is left to the server (see above).\n";
  const struct {
    const char* name;
    bool autosave;
    // The "swapped" points fall right after the exchange and the "checking" points while the file
    // that was swapped out is looked at. The same ending is expected for both, since in either
    // case the save sits on the clean's new name.
    const char* point;
    const char* lines;  // from the cause to the state of the autosave; %s: its folder
  } kCases[] = {
      {"the database", false, "swapped-database", kDatabaseSaved},
      {"the database, as the old file is checked", false, "checking-database", kDatabaseSaved},
      {"the autosave", true, "swapped-autosave", kAutosaveSaved},
      {"the autosave, as the old file is checked", true, "checking-autosave", kAutosaveSaved},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, AutosaveLayout::kFile);
    const std::string moved = c.autosave ? w.saved("Qrvdata.sds") : "Qrvdata.sds";
    const RunResult run = runReplacer(w, withClock({{"QRV_MOVE_INPUT_AT", c.point},
                                                    {"QRV_MOVE_INPUT", "replace"},
                                                    {"QRV_MOVE_FILE", moved}}));
    EXPECT_TRUE(endsWith(
        run.out, fill(std::string(c.lines) + "        Run this again once the cause is mended: it "
                                             "finishes the job.\n"
                                             "Fatal:  Error (-9) encountered. Shutting down.\n"
                                             "\nPress any key to exit...",
                      w)))
        << run.out;
    EXPECT_EQ(run.status, -9 & 0xFF);
    // The save: the clean with a change, under the name the clean took.
    const Bytes save = readFile(c.autosave ? w.saved("Qrvdata.sds") : w.file("Qrvdata.sds"));
    EXPECT_NE(save, w.clean);
    // The save made by the seam is the clean with a change inside it, so it has the clean's
    // length. Another length would mean that some other file, such as the old one, was put back
    // over the save.
    EXPECT_EQ(save.size(), w.clean.size()) << "not the seam's save";
    // Both backups must be intact: the save came by a rename onto a new file and did not touch the
    // inode that the backup shares with the old one.
    EXPECT_EQ(readFile(w.file(kBackup)), w.oldDb);
    EXPECT_EQ(readFile(w.saved(kBackup)), w.oldAutosave);
    EXPECT_FALSE(fileExists(w.saved("Qrvdata.sds.tmp")));
    EXPECT_FALSE(fileExists(w.file("Qrvdata.out.tmp")));
    if (c.autosave) {
      EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.oldDb);
      EXPECT_EQ(readFile(w.file("Qrvdata.out")), w.clean);
    } else {
      EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.clean);
      // Its file was put in place and then replaced by the save. The name must not come back
      // holding the old database, which a blind swap back would have caused.
      EXPECT_FALSE(fileExists(w.file("Qrvdata.out")));
    }
  }
}

// A folder's names, links looked at, not followed: a link shows as "->"
// and its target, a file as the world it holds.
std::map<std::string, std::string> namesIn(const World& w, const std::string& folder) {
  std::map<std::string, std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Asked before the file is read, as reading would go through the link and show the world it
    // leads to. The target is given as it is stored in the link, without being resolved.
    if (entry.is_symlink()) {
      names[name] = "-> " + fs::read_symlink(entry.path()).string();
      continue;
    }
    const Bytes bytes = readFile(entry.path().string());
    // The three worlds must differ for these words to be clear, as they do in kFile. In a layout
    // whose autosave is a copy of the database, "old database" would be the answer for both.
    names[name] = bytes == w.oldDb         ? "old database"
                  : bytes == w.clean       ? "clean"
                  : bytes == w.oldAutosave ? "old autosave"
                                           : "other";
  }
  return names;
}

// A name the run checked is moved away and a symbolic link to it put in its
// place (QRV_MOVE_INPUT=link) at each step where a file is checked and then
// acted on: the run never leaves a link under a final or backup name it
// made, undoes its step, says so, and loses nothing: every world is still
// under a name of a regular file.
TEST(Replace, ANameSwappedForALinkIsUndoneAndSaid) {
  // The general message for a name that became a link; the name goes between this part and
  // kBecameLinkEnd. The steps that replace the autosave have a wording of their own.
  constexpr char kBecameLink[] =
      "Fatal:  Another program moved a file this run had checked away, and put a link\n"
      "        (a symbolic link or a junction) in its place: ";
  constexpr char kBecameLinkEnd[] =
      "\n        Links are never followed, and that step was undone. Find that program, let\n"
      "        it end, then run this again.\n";
  constexpr char kNotReplaced[] =
      "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n";
  constexpr char kKeptDb[] = "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n";
  constexpr char kKeptAutosave[] = "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n";
  constexpr char kAgain[] =
      "        Run this again once the cause is mended: it finishes the job.\n";
  // Which name the seam swaps for a link. kAutosaveNew is the scratch file in the autosave folder,
  // the source of the exchange and not its target.
  enum Moved { kDatabase, kOutput, kAutosave, kAutosaveNew };
  const struct {
    const char* name;
    const char* point;
    Moved moved;
    std::vector<std::pair<std::string, std::string>> seams;
    std::string ending;  // with %s for the autosave folder
    int status;
  } kCases[] = {
      {"Qrvdata.sds, right after it is loaded",
       "load",
       kDatabase,
       {},
       "Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not the database\n"
       "        itself. Nothing was changed. Put the database file itself here in its place,\n"
       "        then run this again.\n",
       -5},
      {"Qrvdata.sds, before its backup",
       "backup",
       kDatabase,
       {},
       std::string(kBecameLink) + "Qrvdata.sds" + kBecameLinkEnd + kNotReplaced + kKeptDb +
           kKeptAutosave + kAutosaveIsClean + kAgain,
       -9},
      {"Qrvdata.sds, before its exchange",
       "swap-database",
       kDatabase,
       {},
       std::string(kBecameLink) + "Qrvdata.sds" + kBecameLinkEnd + kNotReplaced + kKeptDb +
           kKeptAutosave + kAutosaveIsClean + kAgain,
       -9},
      {"Qrvdata.out, before its exchange",
       "swap-database",
       kOutput,
       {},
       std::string(kBecameLink) + "Qrvdata.out" + kBecameLinkEnd + kNotReplaced + kKeptDb +
           kKeptAutosave + kAutosaveIsClean + kAgain,
       -9},
      // The autosave is read, not mapped: linked by its name, the link made
      // is found to be a link of the link, and goes.
      {"the autosave, before its backup",
       "backup",
       kAutosave,
       {},
       std::string(kBecameLink) + "%s/Qrvdata.sds" + kBecameLinkEnd + kNotReplaced + kKeptDb +
           kAgain,
       -9},
      {"the autosave, before its exchange",
       "swap-autosave",
       kAutosave,
       {},
       "Fatal:  Another program put a link (a symbolic link or a junction) in place of\n"
       "        %s/Qrvdata.sds while its replacement was being written. Links are\n"
       "        never followed: it is left as it is. Find that program, let it end, then\n"
       "        run this again.\n" +
           std::string(kNotReplaced) + kKeptDb + kKeptAutosave +
           "        The autosave folder's Qrvdata.sds is left to the server (see above).\n" +
           kAgain,
       -9},
      {"the autosave's new file, before its exchange",
       "swap-autosave",
       kAutosaveNew,
       {},
       "Fatal:  Another program put a link (a symbolic link or a junction) in place of\n"
       "        %s/Qrvdata.sds.tmp as it took its final name. Links are never followed:\n"
       "        that link is removed. Find that program, let it end, then run this again.\n" +
           std::string(kNotReplaced) + kKeptDb + kKeptAutosave + kAutosaveAsItWas + kAgain,
       -9},
      // The final name taken by a link while the old file is checked after
      // the exchange (which reads it whole): swapped back, the link then
      // under the name it came by.
      {"Qrvdata.sds, as the old file is checked after its exchange",
       "checking-database",
       kDatabase,
       {},
       std::string(kBecameLink) + "Qrvdata.out" + kBecameLinkEnd + kNotReplaced + kKeptDb +
           kKeptAutosave + kAutosaveIsClean + kAgain,
       -9},
      {"the autosave, as its old file is checked after its exchange",
       "checking-autosave",
       kAutosave,
       {},
       "Fatal:  Another program put a link (a symbolic link or a junction) in place of\n"
       "        %s/Qrvdata.sds.tmp as it took its final name. Links are never followed:\n"
       "        that link is removed. Find that program, let it end, then run this again.\n" +
           std::string(kNotReplaced) + kKeptDb + kKeptAutosave + kAutosaveAsItWas + kAgain,
       -9},
      // Where there is no exchange, the rename over Qrvdata.sds cannot be
      // given back: said as it is.
      {"Qrvdata.out, before a plain rename",
       "rename-database",
       kOutput,
       {{"QRV_FAIL_EXCHANGE", "EINVAL"}},
       "Fatal:  A link (a symbolic link or a junction) is Qrvdata.sds now: another program\n"
       "        put it in place of Qrvdata.out just before that was renamed to Qrvdata.sds,\n"
       "        on a disk that cannot swap two names. The cleaned database is where the link\n"
       "        leads. Find that program and let it end. Then delete the link, rename the\n"
       "        backup below to Qrvdata.sds, and run qrvclean, qrvsetcount and this again.\n" +
           std::string(kKeptDb) + kKeptAutosave + kAutosaveIsClean + kAgain,
       -9},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    World w;
    makeWorld(w, AutosaveLayout::kFile);
    // Names inside the run's own folder are given bare, those in the autosave folder with their
    // full path, in the way the run itself refers to them.
    const std::string moved = c.moved == kDatabase   ? "Qrvdata.sds"
                              : c.moved == kOutput   ? "Qrvdata.out"
                              : c.moved == kAutosave ? w.saved("Qrvdata.sds")
                                                     : w.saved("Qrvdata.sds.tmp");
    std::vector<std::pair<std::string, std::string>> seams = c.seams;
    // Added to the case's own seams, so that the case with a plain rename keeps its refused
    // exchange as well.
    seams.insert(
        seams.end(),
        {{"QRV_MOVE_INPUT_AT", c.point}, {"QRV_MOVE_INPUT", "link"}, {"QRV_MOVE_FILE", moved}});
    const RunResult run = runReplacer(w, withClock(seams));
    EXPECT_TRUE(
        endsWith(run.out, fill(c.ending + errorLine(c.status) + "\nPress any key to exit...", w)))
        << run.out;
    EXPECT_EQ(run.status, c.status & 0xFF);
    // Each world under a regular file's name; the one link is the one
    // planted, under the name it was planted.
    std::map<std::string, std::string> db = {{"Qrvdata.sds", "old database"},
                                             {"Qrvdata.out", "clean"}};
    std::map<std::string, std::string> saved = {{"Qrvdata.sds", "old autosave"}};
    // Error -5 comes while the database is being loaded, before anything is made. With -9 the run
    // got further, and both backups are expected unless a later line takes one away.
    if (c.status == -9) {
      db[kBackup] = "old database";
      saved[kBackup] = "old autosave";
    }
    if (c.moved == kDatabase || c.moved == kOutput) {
      const std::string name = c.moved == kDatabase ? "Qrvdata.sds" : "Qrvdata.out";
      // The seam moves the real file to a name ending in .moved and leaves a link to it. The entry
      // is copied before the old one is overwritten, so the moved name keeps the world the file
      // held.
      db[name + ".moved"] = db[name];
      db[name] = "-> " + name + ".moved";
      // The three steps of the database come after the autosave's, so the clean is expected there
      // already. In the case "load" nothing has been done yet and the old autosave stays.
      if (c.status == -9) saved["Qrvdata.sds"] = "clean";
    } else if (c.moved == kAutosave) {
      // Here the link made as a backup turned out to be a link to the planted link and was removed
      // again, so no backup of the autosave may be listed. The other autosave cases fail after a
      // good backup was made.
      if (std::string(c.point) == "backup") saved.erase(kBackup);
      saved["Qrvdata.sds.moved"] = saved["Qrvdata.sds"];
      saved["Qrvdata.sds"] = "-> Qrvdata.sds.moved";
    } else {
      // The clean written by the run was moved aside before it took its final name. The planted
      // link is removed by the run, so the listing has no entry for Qrvdata.sds.tmp, and the old
      // autosave is back under its name.
      saved["Qrvdata.sds.tmp.moved"] = "clean";
    }
    if (std::string(c.point) == "rename-database") {
      // A plain rename carries the link itself to the final name: Qrvdata.out is gone, and
      // Qrvdata.sds leads to Qrvdata.out.moved, which holds the clean. The old database survives
      // in its backup alone.
      db.erase("Qrvdata.out");
      db["Qrvdata.sds"] = "-> Qrvdata.out.moved";
    }
    // What the link took was the clean, just put in place.
    if (std::string(c.point) == "checking-database") {
      // This replaces what the general step above filled in. The exchange had already happened
      // when the link came, so the file moved aside is the clean; swapping back returns the old
      // database to its name and carries the link to Qrvdata.out.
      db["Qrvdata.sds"] = "old database";
      db["Qrvdata.sds.moved"] = "clean";
      db["Qrvdata.out"] = "-> Qrvdata.sds.moved";
    }
    if (std::string(c.point) == "checking-autosave") {
      // The same turn for the autosave, with one difference: its swap back carries the link to the
      // scratch name, where the run removes it, so no link is expected in this folder.
      saved["Qrvdata.sds"] = "old autosave";
      saved["Qrvdata.sds.moved"] = "clean";
    }
    // The whole maps are compared, so a link too many, a lost world or a leftover scratch file
    // fails as well as a wrong file under a right name.
    EXPECT_EQ(namesIn(w, w.db), db);
    EXPECT_EQ(namesIn(w, w.autosave), saved);
  }
}

// Another program writes Qrvdata.out after it was certified: it is not put
// in place, and the autosave holds the clean as certified.
TEST(Replace, AnOutputChangedAfterItsCertificationIsNotPutInPlace) {
  World w;
  makeWorld(w, AutosaveLayout::kFile);
  // The change is made at the step "link", after Qrvdata.out was certified and before it is put in
  // place. The run has to look at the file again and not rely on its first check.
  const RunResult run = runReplacer(w, withClock({{"QRV_CHANGE_OUTPUT_AT", "link"}}));
  EXPECT_TRUE(endsWith(
      run.out,
      fill("Fatal:  Qrvdata.out changed after it was checked: another program wrote, replaced or\n"
           "        removed it. Run qrvclean and qrvsetcount again, then this.\n"
           "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n"
           "        Kept: Qrvdata.sds.2026-12-14_15-30-12.bak\n"
           "        Kept: %s/Qrvdata.sds.2026-12-14_15-30-12.bak\n"
           "        The autosave folder's Qrvdata.sds is the cleaned database.\n"
           "        Run this again once the cause is mended: it finishes the job.\n"
           "Fatal:  Error (-9) encountered. Shutting down.\n"
           "\nPress any key to exit...",
           w)))
      << run.out;
  EXPECT_EQ(run.status, -9 & 0xFF);
  EXPECT_EQ(readFile(w.file("Qrvdata.sds")), w.oldDb);
  // The autosave gets the bytes that were certified, not those now in Qrvdata.out. If the run read
  // the changed file again for this copy, the extra byte would show here.
  EXPECT_EQ(readFile(w.saved("Qrvdata.sds")), w.clean);
  Bytes changed = w.clean;
  // The seam adds one byte at the end. The run must leave the changed file as it is, since it
  // belongs to whoever wrote it.
  changed.push_back('x');
  EXPECT_EQ(readFile(w.file("Qrvdata.out")), changed);
}

// ---- Killed before each change of a file, then run again ----

TEST(Replace, KilledAtEveryStepThenRunAgain) {
  const struct {
    const char* name;
    AutosaveLayout layout;
    std::vector<std::pair<std::string, std::string>> seams;
  } kCases[] = {
      {"links", AutosaveLayout::kFile, {}},
      {"copies", AutosaveLayout::kFile, {{"QRV_FAIL_LINK", "EXDEV"}}},
      {"an empty autosave folder", AutosaveLayout::kNoFile, {}},
  };
  for (const auto& c : kCases) {
    int killed = 0;
    // The number of steps is not written down anywhere: the loop goes on until a run ends by
    // itself, which means that n has passed its last change. The bound only keeps a run that never
    // finishes from looping for ever.
    for (int n = 1; n < 400; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", killed before change " + std::to_string(n));
      // A new world for each n, so that what one kill left behind cannot help or hinder the next
      // one.
      World w;
      makeWorld(w, c.layout);
      auto seams = c.seams;
      seams.emplace_back("QRV_KILL_AT", std::to_string(n));
      const RunResult run = runReplacer(w, withClock(seams));
      if (run.status == 0) {
        expectFinished(w, "a run that was not killed");
        break;
      }
      // Compared without the mask: a run ended by SIGKILL is reported as -9, while the program's
      // own error -9 would come back as 247. A run that stopped with an error of its own therefore
      // fails here.
      ASSERT_EQ(run.status, -9) << run.out;
      ++killed;
      expectInvariants(w, {}, "after the kill");
      // The second run, a second later.
      auto later = c.seams;
      // One second after kClock, so a new backup of this run would get another stamp than one left
      // by the killed run. The list is built by hand because withClock would add the first clock
      // again.
      later.emplace_back("QRV_CLOCK", "1797262213");
      later.emplace_back("TZ", "UTC");
      const RunResult second = runReplacer(w, {.args = {}, .seams = later});
      // No leftover of a killed run may stop the next one, whether it is a scratch file, a probe
      // or a backup without its clean.
      EXPECT_EQ(second.status, 0) << second.out;
      expectInvariants(w, {}, "after the second run");
      expectFinished(w, "after the second run");
    }
    // Guards against a seam that does nothing: the very first run would then end with 0, the loop
    // would stop at once, and the test would pass without a single kill.
    EXPECT_GT(killed, 5) << c.name << ": the kills reached too few steps";
  }
}

}  // namespace
}  // namespace qrv::test
