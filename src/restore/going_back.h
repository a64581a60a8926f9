// What a qrvrestore run found before it changes anything, and the steps
// that change the disk, each with what it says and what a failure leaves.
#pragma once

#include <cstdint>
#include <string>

#include "place/autosave_folder.h"
#include "place/backups.h"
#include "place/counted_clean.h"
#include "restore/messages.h"
#include "restore/restore.h"
#include "stage/clean_again.h"

namespace qrv {

// What a file that goes back stands as now: what the cleaning left there
// (the clean, or nothing where that cleaning found none), or what it
// replaced, put back already by an earlier run.
enum class Standing {
  kTheClean,
  kTheBackup,  // its bytes: nothing left to do
  // The backup itself under a second name (a stopped qrvreplace, or a hand
  // step): a save in place would write into the backup, so a copy of its
  // own takes the name.
  kBackupItself,
  kMissing,  // no file
  kNothing,  // no autosave folder: nothing to do there
};

struct Found {
  // The clock's stamp, read once: a backup stamped later is none, in
  // either folder.
  std::string now;
  std::string backup;  // the newest backup of Qrvdata.sds, by name
  Input backupInput;   // loaded
  CleanAgain again;
  CountedHeader header;
  WholeFile database;  // Qrvdata.sds, loaded
  Standing databaseStands = Standing::kTheClean;
  bool outputIsClean = false;  // Qrvdata.out is already the counted clean
  // Qrvdata.out is the backup's file or bytes: the old database a stopped
  // qrvreplace left there, which the clean may replace.
  bool outputIsBackup = false;
  Autosave autosave;
  std::string autosaveBackup;  // that cleaning's backup there, a path; empty: none
  WholeFile autosaveBackupLoaded;
  Standing autosaveStands = Standing::kNothing;
};

// The counted clean of the backup, for the certifications.
inline CountedClean countedClean(Found& found) {
  return {found.backupInput, found.again.clean, found.header, found.again.window.get()};
}

// What the run has changed so far: what a failure says stands.
struct Progress {
  bool output = false;        // Qrvdata.out holds the clean
  bool autosaveBack = false;  // the autosave is what it was before that cleaning
  bool databaseBack = false;  // Qrvdata.sds is the old database
  // A save took the name just after the backup's copy did: that name is
  // the server's new file, neither the clean nor the old one.
  bool databaseSaved = false;
  bool autosaveSaved = false;
};

// The clean goes once the backup's copy takes its name: a server still
// running would save into a file no name keeps (a backup under a second name
// stays a backup). So a clean whose writer this user may not ask after is
// refused (`refused`); one on a disk that keeps no leases is only said.
inline RestoreCode checkCleanWriter(const WholeFile& file, const std::string& name,
                                    const Refusal<RestoreCode>& refused) {
  if (file.writerCheck == WriterCheck::kNotOwner) return fail(refused);
  sayIfWriterUnchecked(file, name);
  return RestoreCode::kDone;
}

// No backup to go back to: none at all, or only names that are no file of
// their own (a link, a folder), which are said as such.
inline RestoreCode refuseNoBackup(const std::string& now) {
  return fail(refusal(RestoreCode::kNoBackup, oddBackupThere(".", now)
                                                  ? restoretext::kNoBackupOfItsOwn
                                                  : restoretext::kNoBackup));
}

// Says what stands after a failure, that a run again finishes, and the
// error line of `code`; returns `code`.
RestoreCode failWithState(const Found& found, const Progress& progress, RestoreCode code);

// The clean written as Qrvdata.out, unless it is there already.
RestoreCode putOutput(Found& found, Progress& progress);

// The autosave folder's Qrvdata.sds as it was before that cleaning.
RestoreCode putAutosaveBack(Found& found, Progress& progress);

// Qrvdata.sds as it was before that cleaning: the commit point.
RestoreCode putDatabaseBack(Found& found, Progress& progress);

// The closing lines of a run that finished; returns kDone.
RestoreCode sayDone(const Found& found);

}  // namespace qrv
