// Every name the programs make or look for, and its parser, in one place.
// Qrvdata.sds is the server's database: read, backed up and, by the last
// step of qrvreplace, replaced by its clean (by qrvrestore's, by its backup).
//
//   database     = "Qrvdata.sds"       in the database folder, and in the
//                                      autosave folder
//   clean        = "Qrvdata.out"       beside the database
//   lock         = "Qrvdata.lock"      beside the database, Windows, only
//                                      while a run is (io/folder_lock.h);
//                                      lock ".tmp", made and gone at once,
//                                      asks whether the folder takes files
//   scratch      = final ".tmp"        a sealed file's new file beside its
//                                      final name (io/sealed_file.h)
//   backup       = "Qrvdata.sds." stamp [ "_" n ] ".bak"
//   stamp        = YYYY "-" MM "-" DD "_" hh "-" mm "-" ss, the local time,
//                  digits in fixed width, so that names sort in time order
//   n            = "2" to "99", no leading zero: the n-th backup of a second
//   leftover     = backup ".tmp"       a copy's new file that a stopped run left
//   copy         = database ".tmp"     qrvrestore's checked copy of a backup
//                                      beside the file it replaces, until
//                                      the swap, and that file after it; a
//                                      sealed file's final name, so its own
//                                      new file is copy ".tmp"
//   autosave     = parent sep "saves" sep "Auto Save"   the autosave folder,
//                  beside the database folder (parent: the database folder's)
//   probe        = "qrvlinkprobe.tmp", linked as "qrvlinkprobe.link.tmp": the
//                  hard-link probe's, in the folder it asks about, gone again
//                  as it ends (io/link_probe.h)
//
// Only names of this grammar are ours: any other name, however like one of
// these, is another program's or an operator's, and is never loaded,
// ranked or removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/clock.h"
#include "io/folders.h"

namespace qrv {

inline constexpr char kInputFileName[] = "Qrvdata.sds";
inline constexpr char kOutputFileName[] = "Qrvdata.out";
inline constexpr char kLockFileName[] = "Qrvdata.lock";
inline constexpr char kBackupPrefix[] = "Qrvdata.sds.";
inline constexpr int32_t kMostBackupsInOneSecond = 99;

// "2026-12-14_15-30-12": the stamp of a backup made at `time`.
std::string backupStamp(const LocalTime& time);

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

// Whether `name` is a leftover: a backup's name with the scratch ending.
bool isLeftoverCopy(const std::string& name);

// The newest of `names` that is a backup's name stamped no later than `now`
// (a stamp): one stamped later was made while a clock was set ahead, and
// says nothing of this run. Empty when there is none; the order of `names`
// does not matter.
std::string newestBackupOf(const std::vector<std::string>& names, const std::string& now);

// The autosave folder's path beside the database folder whose parent's full
// path is `parent`.
std::string autosaveFolderPath(const std::string& parent);
// The folder that holds it, saves.
std::string savesFolderPath(const std::string& parent);

// The scratch name of `finalName`. A leftover of a killed run is removed
// before the next one is made.
inline std::string newFileNameFor(const char* finalName) { return std::string(finalName) + ".tmp"; }

inline constexpr char kLinkProbeFileName[] = "qrvlinkprobe.tmp";
inline constexpr char kLinkProbeLinkName[] = "qrvlinkprobe.link.tmp";

}  // namespace qrv
