#include "replace/replace.h"

#include <string>

#include "io/access.h"
#include "io/buffers.h"
#include "io/clock.h"
#include "io/console.h"
#include "io/file_error.h"
#include "io/file_identity.h"
#include "io/name_changes.h"
#include "io/sealed_file.h"
#include "io/whole_file.h"
#include "place/backups.h"
#include "place/swap.h"
#include "replace/autosave.h"
#include "replace/report.h"
#include "stage/clean_again.h"
#include "stage/counted_header.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

using Found = Certification::Found;
namespace text = replacetext;

constexpr InputStageTexts<ReplaceCode> kInputStage =
    checkingInputStage(kReplaceCodes, ReplaceCode::kDone, ReplaceCode::kInputNotLoaded,
                       ReplaceCode::kInputNotCleanable, text::kCannotReadInput,
                       refusal(ReplaceCode::kChanged, text::kNothingChanged));

// The newest backup, loaded in place of Qrvdata.sds when Qrvdata.out is
// gone: whatever stops it says that nothing shows Qrvdata.sds to be a clean.
constexpr Refusal<ReplaceCode> kBackupNotLoaded =
    refusal(ReplaceCode::kNoOutput, text::kBackupNotLoaded);
constexpr InputStageTexts<ReplaceCode> kBackupStage = {
    .passed = ReplaceCode::kDone,
    .inUse = kBackupNotLoaded,
    .noMemory = kBackupNotLoaded,
    .cannotRead = kBackupNotLoaded,
    .loaded = text::kBackupLoaded,
    .counting = {},
    .countMismatch = kBackupNotLoaded,
    .countsMatch = {},
    .unaccounted = kBackupNotLoaded,
    .sorted = {},
    .changed = kInputStage.changed,
};

constexpr Refusal<ReplaceCode> kNoMemoryForClean =
    refusal(ReplaceCode::kInputNotLoaded, stagetext::kNoMemoryForClean);

// What Qrvdata.out was found to be, when it is not the clean.
constexpr CertificationTable<ReplaceCode> kCertification = certificationTable<ReplaceCode>(
    kReplaceCodes,
    {
        .missing = refusal(ReplaceCode::kNoOutput, text::kNoOutputNoBackup),
        .isTheInput = refusal(ReplaceCode::kOutputNotUsable, text::kOutputIsTheInput),
        .unusable = ReplaceCode::kOutputNotUsable,
        .notTheClean = ReplaceCode::kOutputNotTheClean,
        .shorter = text::kOutputShorter,
        .longer = text::kOutputLonger,
        .differs = text::kOutputDiffers,
    });

// What Qrvdata.out is, judged by name before anything is opened: missing,
// or a file of its own, the run goes on.
constexpr OutputTargetTexts<ReplaceCode> kOutputTarget = {
    .passed = ReplaceCode::kDone,
    .missing = refusal(ReplaceCode::kDone, {}),
    .ownFile = refusal(ReplaceCode::kDone, {}),
    .isTheInput = refusal(ReplaceCode::kOutputNotUsable, text::kOutputIsTheInput),
    .notAFile = refusal(ReplaceCode::kOutputNotUsable, stagetext::kOutputNotAFileNothingChanged),
    .unknown = refusal(ReplaceCode::kOutputNotUsable, text::kOutputUnknown),
};

ReplaceCode failToReplace(const Progress& progress, int error) {
  // Windows says "access denied" for a file another program holds too.
  sayFileFailure(heldByAnotherProgram(error, kInputFileName), text::kCannotReplace, error);
  return failWithState(progress, ReplaceCode::kReplaceFailed);
}

// Qrvdata.out, as certified, put in place of Qrvdata.sds, as loaded, with
// its owner and permissions (place/swap.h). Returns kDone, or the code of a
// failure it said.
ReplaceCode putInPlace(Input& input, const FileIdentity& certified, Progress& progress) {
  const Swap swap = swapIntoPlace({.newName = kOutputFileName,
                                   .certified = certified,
                                   .finalName = kInputFileName,
                                   .old = &input.file,
                                   .keepOld = false});
  switch (swap.kind) {
    case Swap::Kind::kOldMoved:
      return failForMovedInput(progress, swap.old);
    case Swap::Kind::kNewMoved:
      say(text::kOutputChanged);
      return failWithState(progress, ReplaceCode::kChanged);
    case Swap::Kind::kLinkFound:
      sayWithName(stagetext::kBecameLink, swap.link, stagetext::kBecameLinkEnd);
      return failWithState(progress, ReplaceCode::kChanged);
    case Swap::Kind::kSavedOver:
      progress.databaseSavedOver = true;
      progress.oldUnderOutput = swap.oldNameLeft;
      return failForMovedInput(progress, {FileChange::kReplaced});
    default:
      break;
  }
  sayAccessGiven(swap.access, swap.given);
  switch (swap.kind) {
    case Swap::Kind::kFailed:
      return failToReplace(progress, swap.error);
    case Swap::Kind::kLinkLeft:
      progress.databaseIsLink = true;
      say(text::kLinkLeft);
      return failWithState(progress, ReplaceCode::kChanged);
    case Swap::Kind::kCannotSwapBack:
      progress.replaced = true;
      say(text::kCannotSwapBack);
      return failWithState(progress, ReplaceCode::kChanged);
    case Swap::Kind::kOldChanged:
      return failForMovedInput(progress, swap.old);
    case Swap::Kind::kOldHeld:
      say(text::kInputHeldAtSwap);
      return failWithState(progress, ReplaceCode::kChanged);
    default:
      break;
  }
  progress.replaced = true;
  if (swap.oldNameLeft) say(text::kOldDatabaseLeft);
  say(text::kReplaced);
  return ReplaceCode::kDone;
}

ReplaceCode replaceWithOutput();  // below: the run that finishEarlierRun may turn out to be

// An earlier run stopped between the exchange of its last step and the
// removal of the old database's new name: Qrvdata.out is then the newest
// backup's file, or holds its bytes.
bool outputIsNewestBackup(const std::string& newest) {
  if (newest.empty()) return false;
  const FileIdentity output = identifyFile(kOutputFileName);
  const FileIdentity backup = identifyFile(newest.c_str());
  if (sameFile(output, backup)) return true;
  if (output.kind != FileKind::kRegular || output.size != backup.size) return false;
  WholeFile loaded;
  const ByteBuffer window = allocateBytes(kReadBackWindowLength);
  return window && loadWholeFile(newest.c_str(), loaded) == LoadResult::kLoaded &&
         holdsSameBytes(kOutputFileName, loaded, window.get());
}

// No Qrvdata.out, or only the old database under that name
// (`outputIsTheOld`): an earlier run may have stopped after its last
// rename. Qrvdata.sds must then be the counted clean of the newest backup;
// what is missing is done.
ReplaceCode finishEarlierRun(bool outputIsTheOld) {
  const std::string stamp = backupStamp(localTimeNow());
  const std::string newest = newestBackup(".", stamp);
  if (newest.empty()) return fail(refusal(ReplaceCode::kNoOutput, text::kNoOutputNoBackup));
  sayWithName(outputIsTheOld ? text::kLookingAtOldOutput : text::kLookingAtBackup, newest,
              text::kLookingAtBackupEnd);
  Input backup;
  backup.name = newest.c_str();
  CleanAgain again;
  const ReplaceCode cleaned =
      loadAndCleanAgain(kBackupStage, text::kCleaningBackupAgain, kNoMemoryForClean, backup, again);
  if (cleaned != ReplaceCode::kDone) return cleaned;
  const CountedHeader header = settleCountedHeader(again.clean);
  const CountedClean counted{backup, again.clean, header, again.window.get()};
  const Certification database = header.settled ? certifyCountedClean(kInputFileName, counted)
                                                : Certification{Found::kMissing};
  if (database.found != Found::kTheClean) {
    // Then Qrvdata.out is no leftover, and is judged as any other.
    if (outputIsTheOld) return replaceWithOutput();
    return fail(refusal(ReplaceCode::kNoOutput, text::kNotReplacedYet));
  }
  say(text::kAlreadyReplaced);
  if (outputIsTheOld && removeName(kOutputFileName).ok()) say(text::kOldDatabaseRemoved);
  Progress progress;
  progress.backup = newest;
  progress.replaced = true;
  // The autosave had the clean before the last rename: one that is now
  // neither the clean nor missing is the server's own later save, and
  // stays. Only a missing one is written again, and Qrvdata.sds's backup
  // stands already: only the autosave's clean needs room.
  Autosave autosave;
  ReplaceCode code = lookForAutosave(autosave, counted);
  if (code != ReplaceCode::kDone) return code;
  progress.autosaveByHand = autosave.notFound();
  certifyAutosave(autosave, counted);
  if (autosave.state == Autosave::kFile && !autosave.alreadyClean) {
    progress.autosaveSavedSince = true;
    noteEarlierAutosaveBackup(autosave, stamp, progress);
    sayWithName(text::kAutosaveSavedSince, autosave.file, text::kAutosaveSavedSinceEnd);
    return sayDone(progress, header.count);
  }
  code = refuseWithoutRoom(autosave, counted, 0, "");
  if (code == ReplaceCode::kDone) code = putAutosave(autosave, counted, stamp, progress);
  return code == ReplaceCode::kDone ? sayDone(progress, header.count) : code;
}

// The run with a Qrvdata.out to put in place: certified, then the backups,
// the autosave and the last step.
ReplaceCode replaceWithOutput() {
  Input input;
  CleanAgain again;
  const ReplaceCode cleaned =
      loadAndCleanAgain(kInputStage, stagetext::kCleaningAgain, kNoMemoryForClean, input, again);
  if (cleaned != ReplaceCode::kDone) return cleaned;
  // Loaded through a link put under its name after the first look, it is
  // not the database's own file.
  if (isLink(kInputFileName)) {
    return fail(refusal(ReplaceCode::kInputNotLoaded, text::kInputIsALink));
  }
  sayIfWriterUnchecked(input.file, kInputFileName);
  const CleanedImage& clean = again.clean;
  uint8_t* const window = again.window.get();
  // Certified as qrvsetcount does, its count bytes aside; then the count it
  // holds must be the one qrvsetcount writes. The file's identity on both
  // sides of the certification stands for what was certified.
  const FileIdentity before = identifyFile(kOutputFileName);
  const Certification output =
      certifyFile(kOutputFileName, input.file.identity, {clean, nullptr, true}, window);
  const ReplaceCode certifiedCode = reportCertification(input, output, clean.length, kCertification,
                                                        kInputStage.changed, ReplaceCode::kDone);
  if (certifiedCode != ReplaceCode::kDone) return certifiedCode;
  const FileIdentity after = identifyFile(kOutputFileName);
  if (!sameFileUnchanged(before, after)) {
    say(text::kOutputChanged);
    return fail(refusal(ReplaceCode::kChanged, text::kNothingChanged));
  }
  const CountedHeader header = settleCountedHeader(clean);
  if (!header.settled) {
    return failUnlessInputChanged(input, kInputStage.changed,
                                  refusal(ReplaceCode::kWithoutCount, text::kNoCountAgrees));
  }
  if (header.count != output.headerCount) {
    return failUnlessInputChanged(input, kInputStage.changed,
                                  refusal(ReplaceCode::kWithoutCount, text::kWithoutCount),
                                  {{"header", output.headerCount}, {"count", header.count}});
  }
  say(text::kOutputCertified, {{"count", header.count}});

  const CountedClean counted{input, clean, header, window};
  Autosave autosave;
  // The backup of Qrvdata.sds to be: one that holds it already, or this
  // second's; the autosave's pairs with its stamp. Read once: the room is
  // planned for the backups this stamp names.
  const std::string stamp = backupStamp(localTimeNow());
  const std::optional<BackupPlace> held =
      backupPlace(backupHolding("", input.file, stamp, "", window));
  ReplaceCode code = prepareAutosave(autosave, counted, backupNeeds(".", input.file, "", window),
                                     held ? held->stamp : stamp);
  if (code != ReplaceCode::kDone) return code;

  // The changes, each on the disk before the next.
  Progress progress;
  progress.autosaveWasNewer = autosave.newer;
  progress.autosaveByHand = autosave.notFound();
  const BackupResult backup = backUp(kInputFileName, "", input.file, stamp, "", window);
  code = reportBackup(backup, kDatabaseBackup, progress, progress.backup);
  if (code == ReplaceCode::kDone) code = putAutosave(autosave, counted, stamp, progress);
  if (code == ReplaceCode::kDone) code = putInPlace(input, after, progress);
  return code == ReplaceCode::kDone ? sayDone(progress, header.count) : code;
}

}  // namespace

ReplaceCode replaceDatabase() {
  FolderHold hold;
  const ReplaceCode held = holdThisFolder(
      hold, refusal(ReplaceCode::kInputNotLoaded, stagetext::kFolderInUse), ReplaceCode::kDone);
  if (held != ReplaceCode::kDone) return held;
  // Links are looked at, never followed: through one, a backup or the last
  // rename would reach another file than the name says.
  if (isLink(kInputFileName))
    return fail(refusal(ReplaceCode::kInputNotLoaded, text::kInputIsALink));
  if (isLink(kOutputFileName))
    return fail(refusal(ReplaceCode::kOutputNotUsable, text::kOutputIsALink));
  OutputTarget target = OutputTarget::kUnknown;
  const ReplaceCode refused = refuseOutputTarget(kOutputTarget, target);
  if (refused != ReplaceCode::kDone) return refused;
  if (target == OutputTarget::kMissing) return finishEarlierRun(false);
  if (outputIsNewestBackup(newestBackup(".", backupStamp(localTimeNow())))) {
    return finishEarlierRun(true);
  }
  return replaceWithOutput();
}

ReplaceCode runReplacer() { return runFrame(text::kBanner, replaceDatabase); }

}  // namespace qrv
