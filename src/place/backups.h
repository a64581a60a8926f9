// The dated backups of a database file (their names and order are
// stage/names.h's): the newest of a folder, the one a run paired with
// another folder's, and making one, as a hard link where the disk keeps
// second names for a file, else as a copy that is read back and checked. A
// backup never takes a name that exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "io/clock.h"
#include "io/sealed_file.h"
#include "io/whole_file.h"
#include "place/counted_clean.h"
#include "stage/names.h"

namespace qrv {

// "2026-12-14 15:30:12": the same moment as an operator reads it.
std::string timeText(const LocalTime& time);

// The path of `name` in `folder` ("." for the current one).
std::string pathInFolder(const std::string& folder, const std::string& name);

// The newest backup's name in `folder`, or empty when there is none. Names
// stamped later than `now` (a stamp, as backupStamp makes it) are passed
// over: a clock that was once set ahead made them, and they say nothing of
// this run. So are links, folders, pipes and devices under a backup's name.
std::string newestBackup(const std::string& folder, const std::string& now);

// The backup in `folder` that a qrvreplace run made or found beside
// `databaseBackup` (the name of the database's backup it made or found): the
// newest there not stamped after `now`, while its stamp is not before
// databaseBackup's, as a run backs up the autosave after the database, under
// the same stamp or, after a stopped run, a later one. A backup that holds
// `counted`, that run's clean, is passed over: no autosave was that clean
// before the run put it there, so another database folder's later run
// beside the same autosave folder made it. Empty when there is none: that
// run found no autosave to back up (backUp's notBefore sees to it that a run
// that found one always names a backup of its own stamp or the stopped
// run's it finishes).
std::string pairedBackup(const std::string& folder, const std::string& databaseBackup,
                         const std::string& now, const CountedClean& counted);

// Whether `folder` holds a name newestBackup passes over for being no
// regular file (a link, a folder, ...), not stamped after `now`.
bool oddBackupThere(const std::string& folder, const std::string& now);

// A name newestBackup passes over (a link, a folder, ...) that would pair
// as pairedBackup says, or empty: what that run left there cannot be told,
// so a run that pairs must refuse rather than take an older backup, or none.
std::string oddPairedName(const std::string& folder, const std::string& databaseBackup,
                          const std::string& now);

// Whether the file `name` holds exactly the bytes of `file`. `window` is
// scratch of kReadBackWindowLength bytes.
bool holdsSameBytes(const std::string& name, const WholeFile& file, uint8_t* window);

struct BackupResult {
  enum Kind {
    kLinked,
    kCopied,
    kAlready,     // the newest backup is already the file, or its bytes
    kLinkFailed,  // error
    kCopyFailed,  // sealed
    kNotTheFile,  // the backup made is not the file as it was checked
    // The file's name was a link (looked at, never followed) when it was
    // linked: the backup made was that link, and is removed again.
    kBecameLink,
    kNoFreeName,
  } kind = kLinked;
  std::string name;  // the backup's path, or the last name tried; kBecameLink: the file's
  int error = 0;
  Sealed sealed = {};
};

// The newest backup in `folder` (a path ending in a separator, or empty for
// the current one) not stamped after `stamp` nor before `notBefore` (empty:
// any), when it is `file` itself or holds its bytes; else empty.
std::string backupHolding(const std::string& folder, const WholeFile& file,
                          const std::string& stamp, const std::string& notBefore, uint8_t* window);

// Backs up the file `name`, loaded as `file`, in the folder `folder` (a
// path ending in a separator, or empty for the current one) under a name of
// `stamp`'s second, unless backupHolding finds one (kAlready): a backup
// stamped before `notBefore` does not count, so that the backups of one
// run (the autosave's after the database's) never pair across runs. A link is made of the open file
// itself where the system can (io/name_changes.h: linkOpenFile), else of the name, and then looked
// at: it must be that very file. `file`'s identity takes the link's own
// change of its times. `window` is scratch of kReadBackWindowLength bytes.
BackupResult backUp(const char* name, const std::string& folder, WholeFile& file,
                    const std::string& stamp, const std::string& notBefore, uint8_t* window);

}  // namespace qrv
