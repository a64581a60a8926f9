// What a qrvreplace run says of what it has done: each backup as it is made
// or found, the state that a failure after the first change leaves (so that
// the operator knows what stands on the disk), and the closing lines.
#pragma once

#include <string>

#include "io/access.h"
#include "io/whole_file.h"
#include "place/backups.h"
#include "replace/replace.h"

namespace qrv {

// What the run has made so far.
struct Progress {
  std::string backup;          // of Qrvdata.sds, made or found
  std::string autosaveBackup;  // of the autosave's, made or found
  bool autosaveClean = false;  // the autosave's Qrvdata.sds is the clean
  // The server saved the autosave since it was backed up: a run after the
  // last rename found it so, or this run, as its replacement was written.
  bool autosaveSavedSince = false;
  // The backup of Qrvdata.sds is that very file under a second name, and
  // the server wrote into it in place: it no longer holds the old database.
  bool backupWrittenInPlace = false;
  // Left to do before the server starts: an autosave newer than the
  // database to look at, or none found here to put the clean in.
  bool autosaveWasNewer = false;
  bool autosaveByHand = false;
  bool replaced = false;  // Qrvdata.sds is the clean
  // Qrvdata.sds is a link another program put there (its own line says it):
  // neither the old database nor the clean stands under it.
  bool databaseIsLink = false;
  // Another file took Qrvdata.sds's name just after the clean did (a save
  // by a rename), and the clean went with it; the old database stayed
  // under Qrvdata.out when it was not as backed up, or could not go.
  bool databaseSavedOver = false;
  // A backup that, linked by name, is not the file as it was checked: it
  // holds what another program saved there since.
  std::string backupNotTheOld;
  bool oldUnderOutput = false;
};

// Says what the system did not give the new Qrvdata.sds of the old one's
// owner and permissions.
void sayAccessGiven(const FileAccess& access, const AccessGiven& given);

// Says what stands on the disk after a failure, then the line that a run
// again finishes the job and the error line of `code`; returns `code`.
ReplaceCode failWithState(const Progress& progress, ReplaceCode code);

// Says how Qrvdata.sds moved (`check`), then fails as failWithState does.
ReplaceCode failForMovedInput(Progress& progress, const FileCheck& check);

// The texts of one file's backup.
struct BackupTexts {
  const char* linked;
  const char* linkedEnd;
  const char* copied;
  const char* copiedEnd;
  const char* already;
  const char* alreadyEnd;
  const char* cannotLink;
  ReplaceCode failed;
};

extern const BackupTexts kDatabaseBackup;
extern const BackupTexts kAutosaveBackup;

// Says what a backup did and notes it in `made`; returns kDone, or the code
// of its failure, whose cause and state it said.
ReplaceCode reportBackup(const BackupResult& result, const BackupTexts& texts, Progress& progress,
                         std::string& made);

// The closing lines of a run that finished; returns kDone.
ReplaceCode sayDone(const Progress& progress, int32_t count);

}  // namespace qrv
