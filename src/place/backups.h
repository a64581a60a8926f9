// The dated backups of a database file: their names, their order, the
// newest of a folder, the one a run paired with another folder's, and making
// one, as a hard link where the disk keeps
// second names for a file, else as a copy that is read back and checked.
// A backup never takes a name that exists.
//
// Names hold the local time in fixed-width fields, so that they sort in time
// order: "Qrvdata.sds.2026-12-14_15-30-12.bak", then "_2" to "_99" for more
// in the same second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "io/clock.h"
#include "io/sealed_file.h"
#include "io/whole_file.h"

namespace qrv {

inline constexpr char kBackupPrefix[] = "Qrvdata.sds.";
inline constexpr int32_t kMostBackupsInOneSecond = 99;

// "2026-12-14_15-30-12": the stamp of a backup made at `time`.
std::string backupStamp(const LocalTime& time);

// "2026-12-14 15:30:12": the same moment as an operator reads it.
std::string timeText(const LocalTime& time);

// The name of the `n`th backup (1 to kMostBackupsInOneSecond) of `stamp`'s
// second: the first has no number.
std::string backupName(const std::string& stamp, int32_t n);

// Where a backup's name stands among the others: its second, then its number
// in that second.
struct BackupPlace {
  std::string stamp;
  int32_t n = 1;
};

// The place of the backup named `name`, or none when `name` is not a
// backup's name as backupName makes them.
std::optional<BackupPlace> backupPlace(const std::string& name);

// True when `a` was made after `b`.
bool isLaterBackup(const BackupPlace& a, const BackupPlace& b);

// The path of `name` in `folder` ("." for the current one).
std::string pathInFolder(const std::string& folder, const std::string& name);

// The newest backup's name in `folder`, or empty when there is none. Names
// stamped later than `now` (a stamp, as backupStamp makes it) are passed
// over: a clock that was once set ahead made them, and they say nothing of
// this run. So are links under a backup's name.
std::string newestBackup(const std::string& folder, const std::string& now);

// The backup in `folder` that a qrvreplace run made or found beside
// `databaseBackup` (the name of the database's backup it made or found): the
// newest there not stamped after `now`, while its stamp is not before
// databaseBackup's, as a run backs up the autosave after the database, under
// the same stamp or, after a stopped run, a later one. Empty when there is
// none: that run found no autosave to back up. One case reads wrong: a run
// again that made a new backup of the database but found the autosave's
// backup already made by a stopped run before it.
std::string pairedBackup(const std::string& folder, const std::string& databaseBackup,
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
    kNoFreeName,
  } kind = kLinked;
  std::string name;  // the backup's path, or the last name tried
  int error = 0;
  Sealed sealed = {};
};

// Backs up the file `name`, loaded as `file`, in the folder `folder` (a
// path ending in a separator, or empty for the current one) under a name of
// `stamp`'s second. `file`'s identity takes the link's own change of its
// times. `window` is scratch of kReadBackWindowLength bytes.
BackupResult backUp(const char* name, const std::string& folder, WholeFile& file,
                    const std::string& stamp, uint8_t* window);

}  // namespace qrv
