#include "restore/restore.h"

#include <string>

#include "io/clock.h"
#include "io/console.h"
#include "io/file_identity.h"
#include "io/folders.h"
#include "io/name_changes.h"
#include "io/sealed_file.h"
#include "io/whole_file.h"
#include "place/backups.h"
#include "restore/going_back.h"
#include "scan/census.h"
#include "scan/header.h"
#include "stage/input.h"
#include "stage/messages.h"

namespace qrv {
namespace {

using Code = RestoreCode;
namespace text = restoretext;

constexpr Refusal<Code> kBackupNotUsable = refusal(Code::kBackupNotUsable, text::kBackupNotUsable);
// The backup is loaded and judged as Qrvdata.sds would be: whatever stops
// that says that Qrvdata.sds cannot be checked against it.
constexpr InputStageTexts<Code> kBackupStage = {
    .passed = Code::kDone,
    .inUse = kBackupNotUsable,
    .noMemory = kBackupNotUsable,
    .cannotRead = kBackupNotUsable,
    .loaded = text::kBackupLoaded,
    .counting = {},
    .countMismatch = kBackupNotUsable,
    .countsMatch = {},
    .unaccounted = kBackupNotUsable,
    .sorted = {},
    .changed = refusal(Code::kChanged, text::kNothingChanged),
};

// What `file` is against the backup `backup` and its clean: the backup
// itself, its bytes, the counted clean, or none of them (kNothing).
Standing judge(const char* name, const WholeFile& file, const WholeFile& backup,
               const CountedClean& counted) {
  if (sameFile(file.identity, backup.identity)) return Standing::kBackupItself;
  if (sameBytes(file, backup)) return Standing::kTheBackup;
  const Certification found = certifyCountedClean(name, counted);
  return found.found == Certification::Found::kTheClean ? Standing::kTheClean : Standing::kNothing;
}

// The refusal of a file the server saved into since that cleaning: when it
// was last written, and whether that is after the backup was made.
Code refuseSavedSince(const char* savedSince, const char* otherwise, const WholeFile& file,
                      const std::string& backup, Code code) {
  const LocalTime written = localTimeOf(file.identity.modified);
  const std::optional<BackupPlace> place = backupPlace(backup);
  const bool later = place && backupStamp(written) > place->stamp;
  sayWithName(later || otherwise == nullptr ? savedSince : otherwise, timeText(written),
              text::kSavedSinceEnd);
  return fail(refusal(code, {}));
}

// Qrvdata.sds loaded and judged against the backup and its clean.
Code judgeDatabase(Found& found) {
  switch (loadWholeFile(kInputFileName, found.database)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kInUse:
      return fail(refusal(Code::kInputNotUsable, text::kInputInUse));
    case LoadResult::kCannotRead:
    case LoadResult::kOutOfMemory:
      return fail(refusal(Code::kInputNotUsable, text::kInputNotUsable));
  }
  found.databaseStands =
      judge(kInputFileName, found.database, found.backupInput.file, countedClean(found));
  // The certification read it by name: it must still be the file loaded.
  if (checkFileUnchanged(kInputFileName, found.database, CheckDepth::kTimes).change !=
      FileChange::kUnchanged) {
    return fail(refusal(Code::kChanged, text::kInputChanged));
  }
  switch (found.databaseStands) {
    case Standing::kTheClean:
      say(text::kInputIsTheClean, {{"count", found.header.count}});
      return checkCleanWriter(found.database, kInputFileName,
                              refusal(Code::kInputNotUsable, text::kCleanWriterNotOwner));
    case Standing::kTheBackup:
      say(text::kInputIsTheBackup);
      return Code::kDone;
    case Standing::kBackupItself:
      say(text::kInputIsTheBackupItself);
      sayIfWriterUnchecked(found.database, kInputFileName);
      return Code::kDone;
    default:
      return refuseSavedSince(text::kInputSavedSince, text::kInputNotTheClean, found.database,
                              found.backup, Code::kSavedSince);
  }
}

// Qrvdata.out: missing, already the counted clean, or refused.
Code judgeOutput(Found& found) {
  if (identifyName(kOutputFileName).kind == FileKind::kMissing) return Code::kDone;
  const Certification output = certifyCountedClean(kOutputFileName, countedClean(found));
  if (output.found == Certification::Found::kTheClean) {
    found.outputIsClean = true;
    return Code::kDone;
  }
  if (output.found == Certification::Found::kIsTheInput ||
      holdsSameBytes(kOutputFileName, found.backupInput.file, found.again.window.get())) {
    found.outputIsBackup = true;
    return Code::kDone;
  }
  const bool unknown = output.found == Certification::Found::kCannotOpen ||
                       output.found == Certification::Found::kCannotLookAt ||
                       output.found == Certification::Found::kCannotRead;
  return fail(refusal(Code::kOutputThere, unknown ? text::kOutputUnknown : text::kOutputThere));
}

// The autosave folder, that cleaning's backup there, and its Qrvdata.sds.
Code judgeAutosaveFolder(Found& found) {
  Autosave& autosave = found.autosave;
  const AutosaveRefused refused = findAutosave(autosave, countedClean(found));
  switch (autosave.state) {
    case Autosave::kNoParent:
      sayWithName(text::kAutosaveNoParent, fullFolderPath("."), text::kPathEnd);
      return Code::kDone;
    case Autosave::kNoFolder:
      sayWithName(text::kNoAutosaveFolder, autosave.folder, text::kPathEnd);
      return Code::kDone;
    case Autosave::kIsDatabaseFolder:
      sayWithName(text::kAutosaveIsDatabaseFolder, autosave.folder, text::kPathEnd);
      return Code::kDone;
    default:
      sayWithName(text::kAutosaveFolder, autosave.folder, text::kPathEnd);
  }
  switch (refused) {
    case AutosaveRefused::kNone:
      break;
    case AutosaveRefused::kIsALink:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveIsALink));
    case AutosaveRefused::kInUse:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveInUse));
    case AutosaveRefused::kIsTheDatabase:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveIsTheDatabase));
    case AutosaveRefused::kFolderHeld:
      return fail(refusal(Code::kAutosaveNotUsable, stagetext::kAutosaveFolderHeld));
    case AutosaveRefused::kLockInTheWay:
      return fail(refusal(Code::kAutosaveNotUsable, stagetext::kAutosaveLockInTheWay));
    case AutosaveRefused::kFolderIsALink:
      return fail(refusal(Code::kAutosaveNotUsable, stagetext::kAutosaveFolderIsALink));
    case AutosaveRefused::kLeftoverNotOurs:
      return fail(refusal(Code::kAutosaveSavedSince, stagetext::kAutosaveLeftoverNotOurs));
    default:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveNotUsable));
  }
  const std::string& now = found.now;
  if (const std::string odd = oddPairedName(autosave.folder, found.backup, now); !odd.empty()) {
    const bool link = isLink(pathInFolder(autosave.folder, odd).c_str());
    return fail(refusal(Code::kAutosaveNotUsable,
                        link ? text::kAutosaveIsALink : text::kAutosaveNotUsable));
  }
  const std::string paired = pairedBackup(autosave.folder, found.backup, now, countedClean(found));
  if (paired.empty()) {
    say(text::kNoAutosaveBackup);
  } else {
    found.autosaveBackup = pathInFolder(autosave.folder, paired);
    sayWithName(text::kAutosaveBackup, found.autosaveBackup, text::kPathEnd);
    const WholeFile& backup = found.autosaveBackupLoaded;
    if (loadWholeFile(found.autosaveBackup.c_str(), found.autosaveBackupLoaded) !=
        LoadResult::kLoaded) {
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveNotUsable));
    }
    // Its header's count against its objects, as qrvclean checks first: a
    // file cut short, or none of the server's, is no autosave to put back.
    if (backup.length < kHeaderLength || readHeaderObjectCount(backup.bytes, backup.length) !=
                                             takeCensus(backup.bytes, backup.length).total) {
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveBackupNotWhole));
    }
  }
  if (autosave.state == Autosave::kNoFile) {
    found.autosaveStands = Standing::kMissing;
    say(text::kAutosaveMissing);
    return Code::kDone;
  }
  const WholeFile& saved = autosave.loaded;
  found.autosaveStands =
      paired.empty()
          ? (certifyCountedClean(autosave.file.c_str(), countedClean(found)).found ==
                     Certification::Found::kTheClean
                 ? Standing::kTheClean
                 : Standing::kNothing)
          : judge(autosave.file.c_str(), saved, found.autosaveBackupLoaded, countedClean(found));
  switch (found.autosaveStands) {
    case Standing::kTheClean:
      say(text::kAutosaveIsTheClean);
      return checkCleanWriter(
          saved, autosave.file,
          refusal(Code::kAutosaveNotUsable, text::kAutosaveCleanWriterNotOwner));
    case Standing::kTheBackup:
      say(text::kAutosaveIsTheBackup);
      return Code::kDone;
    case Standing::kBackupItself:
      say(text::kAutosaveIsTheBackupItself);
      sayIfWriterUnchecked(saved, autosave.file);
      return Code::kDone;
    default:
      return refuseSavedSince(text::kAutosaveSavedSince, nullptr, saved, found.backup,
                              Code::kAutosaveSavedSince);
  }
}

// Room for what the run writes: the clean and the copy of the backup in the
// database folder, the copy of the autosave's backup in its folder.
Code judgeRoom(const Found& found) {
  RoomNeeds needs;
  needs.databaseFile = kInputFileName;
  if (!found.outputIsClean) needs.database += found.again.clean.length;
  if (found.databaseStands != Standing::kTheBackup) needs.database += found.backupInput.file.length;
  const bool autosaveCopied =
      !found.autosaveBackup.empty() && found.autosaveStands != Standing::kTheBackup;
  if (autosaveCopied) {
    needs.autosaveFolder = found.autosave.folder;
    needs.autosaveFile = found.autosave.file;
    needs.autosave = found.autosaveBackupLoaded.length;
  }
  const Room room = checkRoom(needs);
  if (room.shortOn == Room::kEnough) return Code::kDone;
  say(text::kNoRoom, {{"free", room.free}, {"needed", room.needed}});
  sayWithName("", room.shortOn == Room::kAutosaveDisk ? found.autosave.folder : fullFolderPath("."),
              text::kPathEnd);
  return fail(refusal(Code::kNoRoom, {}));
}

// The scratch name beside Qrvdata.sds that a stopped run left: a copy of
// the backup, or the clean after the swap (Qrvdata.out holds it by then), is
// removed, and so is a link, which no run makes and no server saves;
// anything else may be a save of the server's that a run could not swap
// back, and is left to the operator.
Code removeLeftover(Found& found) {
  const std::string leftover = newFileNameFor(kInputFileName);
  if (identifyName(leftover.c_str()).kind == FileKind::kMissing) return Code::kDone;
  const bool ours = isLink(leftover.c_str()) ||
                    (holdsSameBytes(leftover, found.backupInput.file, found.again.window.get()) ||
                     certifyCountedClean(leftover.c_str(), countedClean(found)).found ==
                         Certification::Found::kTheClean);
  if (!ours) return fail(refusal(Code::kSavedSince, text::kLeftoverNotOurs));
  removeName(leftover.c_str());
  return Code::kDone;
}

// Everything judged before anything changes. Returns kDone, or the code of
// a refusal it said.
Code judgeAll(Found& found) {
  found.now = backupStamp(localTimeNow());
  found.backup = newestBackup(".", found.now);
  if (found.backup.empty()) return refuseNoBackup(found.now);
  sayWithName(text::kNewestBackup, found.backup, text::kNewestBackupEnd);
  found.backupInput.name = found.backup.c_str();
  const Code cleaned = loadAndCleanAgain(kBackupStage, text::kCleaningBackup,
                                         refusal(Code::kBackupNotUsable, text::kNoMemoryForClean),
                                         found.backupInput, found.again);
  if (cleaned != Code::kDone) return cleaned;
  found.header = settleCountedHeader(found.again.clean);
  if (!found.header.settled) return fail(kBackupNotUsable);
  Code code = removeLeftover(found);
  if (code == Code::kDone) code = judgeDatabase(found);
  if (code == Code::kDone) code = judgeOutput(found);
  if (code == Code::kDone) code = judgeAutosaveFolder(found);
  if (code == Code::kDone) code = judgeRoom(found);
  return code;
}

}  // namespace

RestoreCode restoreDatabase() {
  FolderHold hold;
  const Code held =
      holdThisFolder(hold, refusal(Code::kInputNotUsable, stagetext::kFolderInUse), Code::kDone);
  if (held != Code::kDone) return held;
  if (isLink(kInputFileName)) return fail(refusal(Code::kInputNotUsable, text::kInputIsALink));
  if (isLink(kOutputFileName)) return fail(refusal(Code::kOutputThere, text::kOutputIsALink));
  Found found;
  Code code = judgeAll(found);
  if (code != Code::kDone) return code;
  // The changes, each on the disk before the next.
  Progress progress;
  code = putOutput(found, progress);
  if (code == Code::kDone) code = putAutosaveBack(found, progress);
  if (code == Code::kDone) code = putDatabaseBack(found, progress);
  return code == Code::kDone ? sayDone(found) : code;
}

RestoreCode runRestorer() { return runFrame(text::kBanner, restoreDatabase); }

}  // namespace qrv
