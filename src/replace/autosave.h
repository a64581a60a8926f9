// qrvreplace's steps in the server's autosave folder (place/autosave_folder.h):
// what it found said before anything changes, the room on both disks
// planned for everything the run writes, and last the clean put there,
// after a backup of the file it replaces.
#pragma once

#include <cstdint>
#include <string>

#include "place/autosave_folder.h"
#include "replace/report.h"

namespace qrv {

// Finds the autosave folder and what it holds (a leftover judged against
// `counted`), and says so. Returns kDone, or the code of a refusal it said.
ReplaceCode lookForAutosave(Autosave& autosave, const CountedClean& counted);

// Certifies the autosave's file, and says what the operator must know of a
// newer one before it is backed up and replaced.
void warnOfNewerAutosave(Autosave& autosave, const CountedClean& counted);

// Whether each disk has room for what the run writes on it, said before
// anything changes: the clean in the autosave folder, and each backup that
// is a copy (`databaseBackup`: the bytes the backup of Qrvdata.sds takes;
// `databaseStamp`: the stamp it will have, as backUp's notBefore for the
// autosave's). Returns kDone or the code of a refusal it said.
ReplaceCode refuseWithoutRoom(const Autosave& autosave, const CountedClean& counted,
                              int64_t databaseBackup, const std::string& databaseStamp);

// The autosave folder found and judged (lookForAutosave,
// warnOfNewerAutosave), and the room on both disks planned
// (refuseWithoutRoom), before anything changes. Returns kDone, or the code
// of a refusal it said.
ReplaceCode prepareAutosave(Autosave& autosave, const CountedClean& counted, int64_t databaseBackup,
                            const std::string& databaseStamp);

// Notes the newest backup in the autosave folder as the autosave's, for a
// run that finds the autosave's step done by an earlier one: that backup is
// the way back, and is named as one made now would be.
void noteEarlierAutosaveBackup(const Autosave& autosave, const std::string& stamp,
                               Progress& progress);

// Backs up the autosave's file under `stamp`'s second and puts the clean in
// its place. Returns kDone, or the code of a failure it said.
ReplaceCode putAutosave(Autosave& autosave, const CountedClean& counted, const std::string& stamp,
                        Progress& progress);

}  // namespace qrv
