// The server's autosave folder, ..\saves\Auto Save\ beside the database
// folder: found (links refused, leftovers of a stopped run removed), its
// Qrvdata.sds loaded and judged against a clean and the database, and the
// room on both disks for what a run writes. Plain results: each program says
// them in its own texts.
#pragma once

#include <cstdint>
#include <string>

#include "io/whole_file.h"
#include "place/counted_clean.h"

namespace qrv {

struct Autosave {
  enum State { kNoFolder, kNoParent, kIsDatabaseFolder, kNoFile, kFile } state = kNoFolder;
  std::string folder;  // the full path, or the one looked for
  std::string file;    // its Qrvdata.sds
  WholeFile loaded;    // kFile
  // The folder, held as the database folder is from kNoFile on, so that
  // two database folders that share it never meet there.
  HeldFile hold;
  bool alreadyClean = false;
  bool newer = false;  // saved after the database, and other than it
  // No autosave folder was found where the server keeps one.
  bool notFound() const { return state == kNoFolder || state == kNoParent; }
  bool needsClean() const { return (state == kNoFile || state == kFile) && !alreadyClean; }
};

// Why a found autosave folder's Qrvdata.sds cannot be used.
enum class AutosaveRefused {
  kNone,
  kIsALink,
  kNotAFile,
  kUnreadable,
  kInUse,
  kIsTheDatabase,  // Qrvdata.sds or Qrvdata.out of the database folder under a second name
  kFolderHeld,     // another program holds the folder (io/folder_lock.h)
  kLockInTheWay,   // Windows: a name in the way of its lock
  // saves or saves\Auto Save is a link (one to the database folder itself
  // is kIsDatabaseFolder: nothing there is touched)
  kFolderIsALink,
  // Its Qrvdata.sds.tmp is not what a stopped run leaves there: it may be
  // a save of the server's that a run could not put back.
  kLeftoverNotOurs,
};

// Finds the autosave folder, holds it, removes a stopped run's leftover
// there (judged against `counted` and the newest backup there), and loads
// its Qrvdata.sds. `state`, `folder`
// and `file` are set whatever is refused; with the folder found, the state
// is kNoFile until its file is loaded.
AutosaveRefused findAutosave(Autosave& autosave, const CountedClean& counted);

// Whether the autosave's file is already the clean (autosave.alreadyClean).
void certifyAutosave(Autosave& autosave, const CountedClean& counted);

// Certifies the autosave's file, and whether it is newer than the database
// it was loaded beside (autosave.newer): saved after it, and other than it.
void judgeAutosave(Autosave& autosave, const WholeFile& database, const CountedClean& counted);

// The bytes a backup of `file` takes in `folder`: none where the disk keeps
// second names for a file, or where a backup there already holds it
// (backupHolding, `notBefore` as backUp takes it); else its length, as it
// is copied.
int64_t backupNeeds(const std::string& folder, const WholeFile& file, const std::string& notBefore,
                    uint8_t* window);

// What a run writes on each disk: the autosave folder's bytes (`autosaveFile`
// names a file there) and the database folder's (`databaseFile` there).
struct RoomNeeds {
  std::string autosaveFolder;
  std::string autosaveFile;
  int64_t autosave = 0;
  const char* databaseFile = nullptr;
  int64_t database = 0;
};

struct Room {
  enum Short { kEnough, kAutosaveDisk, kDatabaseDisk } shortOn = kEnough;
  int64_t free = 0;    // on that disk
  int64_t needed = 0;  // there, the database's added when both folders are on one disk
};

// Whether each disk has room for what is written on it; folders on one disk
// add up. A disk whose free space is not known is taken to have room.
Room checkRoom(const RoomNeeds& needs);

}  // namespace qrv
