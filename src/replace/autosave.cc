#include "replace/autosave.h"

#include "io/access.h"
#include "io/clock.h"
#include "io/console.h"
#include "io/folders.h"
#include "place/backups.h"
#include "place/swap.h"
#include "stage/cleaned_output.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

namespace text = replacetext;

void sayAutosaveFolder(const Autosave& autosave) {
  switch (autosave.state) {
    case Autosave::kNoParent:
      return sayWithName(text::kAutosaveNoParent, fullFolderPath("."), text::kAutosaveNoParentEnd);
    case Autosave::kNoFolder:
      return sayWithName(text::kNoAutosaveFolder, autosave.folder, text::kNoAutosaveFolderEnd);
    case Autosave::kIsDatabaseFolder:
      return sayWithName(text::kAutosaveIsDatabaseFolder, autosave.folder,
                         text::kAutosaveIsDatabaseFolderEnd);
    case Autosave::kNoFile:
    case Autosave::kFile:
      return sayWithName(text::kAutosaveFolder, autosave.folder, text::kAutosaveFolderEnd);
  }
}

struct RefusedText {
  AutosaveRefused refused;
  const char* cause;
};

constexpr RefusedText kRefused[] = {
    {AutosaveRefused::kIsALink, text::kAutosaveIsALink},
    {AutosaveRefused::kNotAFile, text::kAutosaveNotAFile},
    {AutosaveRefused::kUnreadable, text::kAutosaveUnreadable},
    {AutosaveRefused::kInUse, text::kAutosaveInUse},
    {AutosaveRefused::kIsTheDatabase, text::kAutosaveIsTheDatabase},
    {AutosaveRefused::kFolderHeld, stagetext::kAutosaveFolderHeld},
    {AutosaveRefused::kLockInTheWay, stagetext::kAutosaveLockInTheWay},
    {AutosaveRefused::kLeftoverNotOurs, stagetext::kAutosaveLeftoverNotOurs},
    {AutosaveRefused::kFolderIsALink, stagetext::kAutosaveFolderIsALink},
};

}  // namespace

ReplaceCode lookForAutosave(Autosave& autosave, const CountedClean& counted) {
  const AutosaveRefused refused = findAutosave(autosave, counted);
  sayAutosaveFolder(autosave);
  for (const RefusedText& row : kRefused) {
    if (row.refused == refused) return fail(refusal(ReplaceCode::kAutosaveNotUsable, row.cause));
  }
  if (autosave.state == Autosave::kFile) sayIfWriterUnchecked(autosave.loaded, autosave.file);
  return ReplaceCode::kDone;
}

void warnOfNewerAutosave(Autosave& autosave, const CountedClean& counted) {
  const WholeFile& database = counted.input.file;
  judgeAutosave(autosave, database, counted);
  if (!autosave.newer) return;
  sayWithName(text::kAutosaveNewer, timeText(localTimeOf(autosave.loaded.identity.modified)),
              text::kAutosaveNewerThan);
  sayWithName("", timeText(localTimeOf(database.identity.modified)), text::kAutosaveNewerEnd);
}

ReplaceCode refuseWithoutRoom(const Autosave& autosave, const CountedClean& counted,
                              int64_t databaseBackup, const std::string& databaseStamp) {
  const int64_t cleanLength = counted.clean.length;
  RoomNeeds needs{.autosaveFolder = autosave.folder,
                  .autosaveFile = autosave.file,
                  .autosave = 0,
                  .databaseFile = counted.input.name,
                  .database = databaseBackup};
  if (autosave.needsClean()) {
    needs.autosave = cleanLength;
    if (autosave.state == Autosave::kFile) {
      needs.autosave +=
          backupNeeds(autosave.folder, autosave.loaded, databaseStamp, counted.window);
    }
  }
  const Room room = checkRoom(needs);
  switch (room.shortOn) {
    case Room::kEnough:
      return ReplaceCode::kDone;
    case Room::kAutosaveDisk:
      // A clean and two copies of databases under 2 GiB each: both numbers
      // may pass 2 GiB.
      say(room.needed == cleanLength ? text::kNoRoom : text::kNoRoomWithCopies,
          {{"free", room.free}, {"needed", room.needed}});
      sayVerbatim(autosave.folder);
      sayWithName(text::kNoRoomDatabase, fullFolderPath("."), text::kNoRoomEnd);
      break;
    case Room::kDatabaseDisk:
      say(text::kNoRoomForBackup, {{"free", room.free}, {"needed", room.needed}});
      sayWithName("", fullFolderPath("."), text::kNoRoomEnd);
      break;
  }
  return fail(refusal(ReplaceCode::kNoRoom, {}));
}

// The autosave folder found and judged, and the room on both disks planned
// (`databaseBackup` and `databaseStamp` as refuseWithoutRoom takes them),
// before anything changes. Returns kDone, or the code of a refusal it said.
ReplaceCode prepareAutosave(Autosave& autosave, const CountedClean& counted, int64_t databaseBackup,
                            const std::string& databaseStamp) {
  const ReplaceCode code = lookForAutosave(autosave, counted);
  if (code != ReplaceCode::kDone) return code;
  warnOfNewerAutosave(autosave, counted);
  return refuseWithoutRoom(autosave, counted, databaseBackup, databaseStamp);
}

void noteEarlierAutosaveBackup(const Autosave& autosave, const std::string& stamp,
                               Progress& progress) {
  const std::string kept = newestBackup(autosave.folder, stamp);
  if (!kept.empty()) progress.autosaveBackup = pathInFolder(autosave.folder, kept);
}

namespace {

// Whether the autosave's old file, now under `oldName` (its own name, or
// the new file's after an exchange), is still the one loaded and backed up.
// A rename moves its change time: that alone is no change.
bool oldAutosaveStands(void* context, const char* oldName) {
  return checkOldAfterExchange(static_cast<Autosave*>(context)->loaded, oldName).stands();
}

}  // namespace

ReplaceCode putAutosave(Autosave& autosave, const CountedClean& counted, const std::string& stamp,
                        Progress& progress) {
  Input& input = counted.input;
  if (autosave.state == Autosave::kFile) {
    if (autosave.alreadyClean) {
      progress.autosaveClean = true;
      sayWithName(text::kAutosaveAlreadyClean, autosave.file, text::kAutosaveAlreadyCleanEnd);
      noteEarlierAutosaveBackup(autosave, stamp, progress);
      return ReplaceCode::kDone;
    }
    // Only a backup of this run's, or a stopped run's that made the one of
    // Qrvdata.sds, is this run's: the way back pairs the two by stamp.
    const std::optional<BackupPlace> database = backupPlace(progress.backup);
    const BackupResult backup =
        backUp(autosave.file.c_str(), autosave.folder + kPathSeparator, autosave.loaded, stamp,
               database ? database->stamp : stamp, counted.window);
    const ReplaceCode backed =
        reportBackup(backup, kAutosaveBackup, progress, progress.autosaveBackup);
    if (backed != ReplaceCode::kDone) return backed;
    const FileCheck check = checkFileUnchanged(autosave.file.c_str(), autosave.loaded);
    if (check.change == FileChange::kCannotCheck) {
      sayFileFailure(false, text::kCannotCheckAutosave, check.error);
      return failWithState(progress, ReplaceCode::kAutosaveFailed);
    }
    if (check.change != FileChange::kUnchanged) {
      say(text::kAutosaveChanged);
      return failWithState(progress, ReplaceCode::kChanged);
    }
  }
  if (!autosave.needsClean()) return ReplaceCode::kDone;
  // The new file takes the old one's owner and permissions, as the new
  // Qrvdata.sds does; the old one is checked again as it goes.
  const FileAccess access =
      autosave.state == Autosave::kFile ? accessOf(autosave.file.c_str()) : FileAccess{};
  OutputOptions options{.oldGoesFirst = false,
                        .mayReplace = autosave.state == Autosave::kFile,
                        .header = counted.header.bytes};
  if (autosave.state == Autosave::kFile) {
    options.oldStillStands = {oldAutosaveStands, &autosave};
    if (access.known) options.access = &access;
  }
  const OutputResult written =
      writeCleanFile(input, counted.clean, counted.window, autosave.file.c_str(), options);
  if (written.input.change != FileChange::kUnchanged) {
    return failForMovedInput(progress, written.input);
  }
  // Another program's doing under this run's names: the state is its.
  if (written.step == SealStep::kOldChanged || written.step == SealStep::kOldBecameLink ||
      written.step == SealStep::kNewBecameLink || written.step == SealStep::kFinalSavedOver) {
    sayWhySealStopped(written, autosave.file.c_str(), stagetext::kTheClean);
    progress.autosaveClean = written.left == FinalName::kNew;
    progress.autosaveSavedSince =
        !progress.autosaveClean && written.step != SealStep::kNewBecameLink;
    return failWithState(progress, ReplaceCode::kChanged);
  }
  if (written.step != SealStep::kSealed) {
    sayWhySealStopped(written, autosave.file.c_str(), stagetext::kTheClean);
    return failWithState(progress, ReplaceCode::kAutosaveFailed);
  }
  progress.autosaveClean = true;
  sayWithName(text::kAutosaveWritten, autosave.file, text::kAutosaveWrittenEnd);
  if (options.access != nullptr) {
    if (!written.accessGiven.owner) say(text::kAutosaveOwnerNotGiven);
    if (!written.accessGiven.mode) say(text::kAutosaveModeNotGiven);
  }
  return ReplaceCode::kDone;
}

}  // namespace qrv
