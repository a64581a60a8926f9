/*
 * Turns what a run did, as the steps noted it in Progress, into the operator's closing lines and
 * the exit code. A step that fails says its cause first, then ends in failWithState, which adds
 * what is on the disk now and the advice to run again. failForMovedInput and reportBackup take
 * that same path after wording their own cause, and a finished run ends in sayDone instead.
 * Progress must be up to date before any of these is called, since the lines are chosen from its
 * fields alone.
 */
#include "replace/report.h"

#include "io/console.h"
#include "io/file_identity.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {

namespace text = replacetext;

// Says nothing when the old file's access is not known. The read-only note needs the mode to have
// been given, for otherwise the new file did not take it over.
void sayAccessGiven(const FileAccess& access, const AccessGiven& given) {
  if (!access.known) return;
  if (!given.owner) say(text::kOwnerNotGiven);
  if (!given.mode) say(text::kModeNotGiven);
  if (given.mode && access.readOnly) say(text::kReadOnly);
}

namespace {

// Both callers pass a backup name that is not empty, so an empty backupNotTheOld matches neither.
const char* stateBackupEnd(const Progress& progress, const std::string& backup) {
  return backup == progress.backupNotTheOld ? text::kStateBackupNotTheOld : text::kStateBackupEnd;
}

}  // namespace

// The state lines are indented continuations, so the caller must have said its "Fatal:" line
// already. A database saved over outranks `replaced`, and one that is a link gets no line about
// the database here.
ReplaceCode failWithState(const Progress& progress, ReplaceCode code) {
  if (progress.databaseSavedOver) {
    say(text::kStateSavedOver);
    if (progress.oldUnderOutput) say(text::kStateOldUnderOutput);
  } else if (!progress.databaseIsLink) {
    say(progress.replaced ? text::kStateReplaced : text::kStateNotReplaced);
  }
  if (progress.backupWrittenInPlace) {
    sayWithName(text::kStateBackup, progress.backup, text::kStateBackupWritten);
  } else if (!progress.backup.empty()) {
    sayWithName(text::kStateBackup, progress.backup, stateBackupEnd(progress, progress.backup));
  }
  if (!progress.autosaveBackup.empty()) {
    sayWithName(text::kStateBackup, progress.autosaveBackup,
                stateBackupEnd(progress, progress.autosaveBackup));
  }
  // With no autosave backup, no clean there and no later save, the autosave is not mentioned.
  if (progress.autosaveSavedSince) {
    say(text::kStateAutosaveServers);
  } else if (!progress.autosaveBackup.empty() || progress.autosaveClean) {
    say(progress.autosaveClean ? text::kStateAutosaveClean : text::kStateAutosaveOld);
  }
  return fail(refusal(code, text::kStateAgain));
}

ReplaceCode failForMovedInput(Progress& progress, const FileCheck& check) {
  sayInputChange(check);
  // A backup made as a link is the database itself until the last step: a
  // save in place reaches it too.
  const bool inPlace =
      check.change == FileChange::kChanged || check.change == FileChange::kCutShort;
  // Only a link shares the database's identity; a copy is a file of its own and still holds the
  // old bytes. Once replaced, Qrvdata.sds names another file, so the comparison would tell nothing
  // about the backup.
  progress.backupWrittenInPlace =
      inPlace && !progress.replaced && !progress.backup.empty() &&
      sameFile(identifyFile(progress.backup.c_str()), identifyFile(kInputFileName));
  return failWithState(progress, ReplaceCode::kChanged);
}

const BackupTexts kDatabaseBackup = {
    .linked = text::kBackedUpLinked,
    .linkedEnd = text::kBackedUpLinkedEnd,
    .copied = text::kBackedUpCopied,
    .copiedEnd = text::kBackedUpCopiedEnd,
    .already = text::kAlreadyBackedUp,
    .alreadyEnd = text::kAlreadyBackedUpEnd,
    .cannotLink = text::kCannotLink,
    .failed = ReplaceCode::kBackupFailed,
};
const BackupTexts kAutosaveBackup = {
    .linked = text::kAutosaveBackedUpLinked,
    .linkedEnd = text::kAutosaveBackedUpEnd,
    .copied = text::kAutosaveBackedUpCopied,
    .copiedEnd = text::kAutosaveBackedUpEnd,
    .already = text::kAutosaveAlreadyBackedUp,
    .alreadyEnd = text::kAutosaveBackedUpEnd,
    .cannotLink = text::kCannotLinkAutosave,
    .failed = ReplaceCode::kAutosaveFailed,
};

// `made` may be a field of `progress` itself, as replaceWithOutput passes progress.backup: setting
// it before failWithState is what gets the backup listed as kept.
ReplaceCode reportBackup(const BackupResult& result, const BackupTexts& texts, Progress& progress,
                         std::string& made) {
  switch (result.kind) {
    case BackupResult::kLinked:
      made = result.name;
      sayWithName(texts.linked, result.name, texts.linkedEnd);
      return ReplaceCode::kDone;
    case BackupResult::kCopied:
      made = result.name;
      sayWithName(texts.copied, result.name, texts.copiedEnd);
      return ReplaceCode::kDone;
    case BackupResult::kAlready:
      made = result.name;
      sayWithName(texts.already, result.name, texts.alreadyEnd);
      return ReplaceCode::kDone;
    // One line in three parts: the text, the name, then ": " and the reason. `made` stays unset,
    // so no backup is claimed.
    case BackupResult::kLinkFailed:
      say(texts.cannotLink);
      sayVerbatim(result.name);
      sayFileFailure(text::kNameAndReason, result.error);
      return failWithState(progress, texts.failed);
    case BackupResult::kCopyFailed:
      sayWhySealStopped(result.sealed, result.name.c_str(), stagetext::kTheCopy);
      return failWithState(progress, texts.failed);
    case BackupResult::kNotTheFile:
      sayWithName(text::kBackupNotTheFile, result.name, text::kBackupNotTheFileEnd);
      // A copy withdrawn left nothing under the name; a link made by name
      // is whatever the name held then, another program's save.
      if (identifyName(result.name.c_str()).kind != FileKind::kMissing) {
        made = result.name;
        progress.backupNotTheOld = result.name;
      }
      return failWithState(progress, ReplaceCode::kChanged);
    case BackupResult::kBecameLink:
      sayWithName(stagetext::kBecameLink, result.name, stagetext::kBecameLinkEnd);
      return failWithState(progress, ReplaceCode::kChanged);
    case BackupResult::kNoFreeName:
      sayWithName(text::kNoFreeName, result.name, text::kNoFreeNameEnd);
      return failWithState(progress, texts.failed);
  }
  // Reached only by a kind outside the cases above, and then without a line said.
  return texts.failed;
}

ReplaceCode sayDone(const Progress& progress, int32_t count) {
  say(text::kDone, {{"count", count}});
  if (!progress.backup.empty()) {
    sayWithName(text::kDoneBackup, progress.backup, text::kDoneBackupEnd);
  }
  if (!progress.autosaveBackup.empty()) {
    sayWithName(text::kDoneAutosaveBackup, progress.autosaveBackup, text::kDoneBackupEnd);
  }
  say(progress.autosaveClean        ? text::kDoneAutosaveClean
      : progress.autosaveSavedSince ? text::kDoneAutosaveSavedSince
                                    : text::kDoneNoAutosave);
  say(text::kDoneWayBack);
  // Either flag withholds the word to start the server, and both reminders can appear. With only
  // autosaveByHand set, the operator reads the copy-by-hand item, and the code is still kDone, 0.
  if (!progress.autosaveWasNewer && !progress.autosaveByHand) {
    say(text::kDoneStart);
    return ReplaceCode::kDone;
  }
  say(text::kDoneLeftToDo);
  if (progress.autosaveWasNewer) say(text::kDoneCheckNewerAutosave);
  if (progress.autosaveByHand) say(text::kDoneCopyByHand);
  return ReplaceCode::kDone;
}

}  // namespace qrv
