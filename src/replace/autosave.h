// The server's autosave folder, ..\saves\Auto Save\ beside the database
// folder: found and said before anything changes, its Qrvdata.sds loaded
// and judged against the clean and the database, the room on its disk (and
// on the database's) planned for everything the run writes, and last the
// clean put there, after a backup of the file it replaces.
#pragma once

#include <cstdint>
#include <string>

#include "clean/clean.h"
#include "io/whole_file.h"
#include "replace/report.h"
#include "stage/counted_header.h"
#include "stage/input.h"

namespace qrv {

struct Autosave {
  enum State { kNoFolder, kNoParent, kIsDatabaseFolder, kNoFile, kFile } state = kNoFolder;
  std::string folder;  // the full path, or the one looked for
  std::string file;    // its Qrvdata.sds
  WholeFile loaded;    // kFile
  bool alreadyClean = false;
  bool newer = false;  // saved after the database, and other than it
  // No autosave folder was found where the server keeps one.
  bool notFound() const { return state == kNoFolder || state == kNoParent; }
  bool needsClean() const { return (state == kNoFile || state == kFile) && !alreadyClean; }
};

// A clean of a run, the header it is written with, what it was made from,
// and the run's scratch window of kReadBackWindowLength bytes.
struct CertifiedClean {
  Input& input;
  const CleanedImage& clean;
  const CountedHeader& header;
  uint8_t* window;
};

// Finds the autosave folder and what it holds, and says so. Returns kDone,
// or the code of a refusal it said.
ReplaceCode findAutosave(Autosave& autosave);

// Whether the autosave's file is already the clean (autosave.alreadyClean).
void certifyAutosave(Autosave& autosave, const CertifiedClean& certified);

// Certifies the autosave's file, and says what the operator must know of a
// newer one before it is backed up and replaced. Returns kDone.
ReplaceCode judgeAutosave(Autosave& autosave, const CertifiedClean& certified);

// The bytes a backup of `file` takes in `folder`: none where the disk keeps
// second names for a file, or where the newest backup there already holds
// it; else its length, as it is copied.
int64_t backupNeeds(const std::string& folder, const WholeFile& file, uint8_t* window);

// Whether each disk has room for what the run writes on it, said before
// anything changes: the clean in the autosave folder, and each backup that
// is a copy (`databaseBackup`: the bytes the backup of Qrvdata.sds takes).
// Folders on one disk add up. Returns kDone or the code of a refusal it said.
ReplaceCode judgeRoom(const Autosave& autosave, const CertifiedClean& certified,
                      int64_t databaseBackup);

// Notes the newest backup in the autosave folder as the autosave's, for a
// run that finds the autosave's step done by an earlier one: that backup is
// the way back, and is named as one made now would be.
void noteEarlierAutosaveBackup(const Autosave& autosave, const std::string& stamp,
                               Progress& progress);

// Backs up the autosave's file under `stamp`'s second and puts the clean in
// its place. Returns kDone, or the code of a failure it said.
ReplaceCode putAutosave(Autosave& autosave, const CertifiedClean& certified,
                        const std::string& stamp, Progress& progress);

}  // namespace qrv
