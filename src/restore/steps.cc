// The changes of a qrvrestore run, each on the disk before the next, and
// what it says of them.
#include <string>

#include "io/console.h"
#include "io/file_error.h"
#include "io/name_changes.h"
#include "io/sealed_file.h"
#include "place/sealed_copy.h"
#include "place/swap.h"
#include "restore/going_back.h"
#include "stage/cleaned_output.h"
#include "stage/messages.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

using Code = RestoreCode;
namespace text = restoretext;

// One file put back: the bytes of `backup` (loaded from `backupName`)
// under `finalName`, in place of `old`.
struct PutBack {
  const char* backupName;
  const WholeFile& backup;
  const char* finalName;
  WholeFile& old;
  const char* changedLine;  // said when `old` moved or was saved into
  Code failed;              // the code of a step that failed
  // Set when a save took the final name just after the copy did: the
  // final name is the server's new file.
  bool& savedOver;
};

// The backup `name` (loaded as `backup`) copied as the new file `copy`:
// kDone once sealed, kChanged when the backup moved meanwhile, else `failed`;
// each but kDone said.
Code copyBackup(const char* name, const WholeFile& backup, const char* copy, uint8_t* window,
                Code failed) {
  const Sealed sealed = sealCopy(name, backup, copy, window);
  if (sealed.step == SealStep::kSealed) return Code::kDone;
  if (sealed.step == SealStep::kWithdrawn) {
    say(text::kBackupChanged);
    return Code::kChanged;
  }
  sayWhySealStopped(sealed, copy, stagetext::kTheCopy);
  return failed;
}

// Puts `put` back: the copy is made beside the final name under the sealed
// file's scratch name, so that the backup itself never becomes a second
// name of what the server writes, then swapped in, the old file checked as
// the swap says (place/swap.h). `swappedIn` tells whether the copy took the
// final name. Returns kDone, or the code of a failure it said.
Code putBack(const PutBack& put, uint8_t* window, bool& swappedIn) {
  const char* const finalName = put.finalName;
  const std::string copy = newFileNameFor(finalName);
  // What a stopped run left there is a copy of the backup, or the clean
  // that Qrvdata.out holds by then.
  removeName(copy.c_str());
  if (const Code copied = copyBackup(put.backupName, put.backup, copy.c_str(), window, put.failed);
      copied != Code::kDone) {
    return copied;
  }
  const SwapPlan plan{.newName = copy.c_str(),
                      .certified = identifyFile(copy.c_str()),
                      .finalName = finalName,
                      .old = &put.old,
                      .keepOld = false};
  const Swap swap = swapIntoPlace(plan);
  switch (swap.kind) {
    case Swap::Kind::kSwapped:
    case Swap::Kind::kRenamedOver:
      swappedIn = true;
      return Code::kDone;
    case Swap::Kind::kFailed:
      removeName(copy.c_str());
      say(text::kCannotSwap);
      sayVerbatim(finalName);
      sayFileFailure(heldByAnotherProgram(swap.error, finalName), text::kNameAndReason, swap.error);
      return put.failed;
    case Swap::Kind::kCannotSwapBack:
      // The server's save is under the copy's name now; the copy has the
      // final name.
      swappedIn = true;
      sayWithName(text::kCannotPutBack, copy, text::kCannotPutBackEnd);
      return Code::kChanged;
    case Swap::Kind::kNewMoved:
      say(text::kCopyMoved);
      return Code::kChanged;
    case Swap::Kind::kSavedOver:
      // The copy is gone under the save; the file it replaced, the clean
      // that Qrvdata.out holds, went with the copy's name unless it was
      // saved into too: then it stays there, for the operator.
      put.savedOver = true;
      say(put.changedLine);
      return Code::kChanged;
    case Swap::Kind::kLinkFound:
      // Nothing changed, or swapped back: under the copy's name is the copy,
      // or a link put there, which goes too.
      removeName(copy.c_str());
      sayWithName(stagetext::kBecameLink, swap.link, stagetext::kBecameLinkEnd);
      return Code::kChanged;
    case Swap::Kind::kLinkLeft:
      // No exchange here: the link took the final name and leads to the copy.
      sayWithName(stagetext::kBecameLink, finalName, text::kLinkLeftEnd);
      return Code::kChanged;
    case Swap::Kind::kOldMoved:
    case Swap::Kind::kOldChanged:
    case Swap::Kind::kOldHeld:
      removeName(copy.c_str());
      say(put.changedLine);
      return Code::kChanged;
  }
  return put.failed;
}

// The clean moved away from the autosave folder, where that cleaning found
// no Qrvdata.sds: under the scratch name first, checked there as loaded,
// then removed; one the server saved into goes back under its name.
Code moveCleanAway(Autosave& autosave, bool& moved) {
  const std::string away = newFileNameFor(autosave.file.c_str());
  if (const FileResult given = giveNewName(autosave.file.c_str(), away.c_str()); !given.ok()) {
    sayFileFailure(text::kCannotRemoveAutosave, given.error);
    return Code::kAutosaveFailed;
  }
  refreshChangeTime(autosave.loaded, away.c_str());
  const bool stands =
      !heldOpenToWrite(away.c_str()) &&
      checkFileUnchanged(away.c_str(), autosave.loaded, CheckDepth::kBytes).change ==
          FileChange::kUnchanged;
  if (stands) {
    removeName(away.c_str());
    moved = true;
    return Code::kDone;
  }
  if (!giveNewName(away.c_str(), autosave.file.c_str()).ok()) {
    sayWithName(text::kCannotPutBack, away, text::kCannotPutBackEnd);
    return Code::kChanged;
  }
  say(text::kAutosaveChanged);
  return Code::kChanged;
}

}  // namespace

Code failWithState(const Found& found, const Progress& progress, Code code) {
  const bool databaseOld = progress.databaseBack || found.databaseStands == Standing::kTheBackup ||
                           found.databaseStands == Standing::kBackupItself;
  say(progress.databaseSaved ? text::kStateInputSaved
      : databaseOld          ? text::kStateInputOld
                             : text::kStateInputClean);
  if (progress.output) say(text::kStateOutput);
  const bool withBackup = !found.autosaveBackup.empty();
  if (progress.autosaveSaved) {
    say(text::kStateAutosaveSaved);
  } else if (progress.autosaveBack) {
    say(withBackup ? text::kStateAutosaveOld : text::kStateAutosaveGone);
  } else if (found.autosaveStands == Standing::kTheClean) {
    say(text::kStateAutosaveClean);
  } else if (found.autosaveStands == Standing::kTheBackup ||
             found.autosaveStands == Standing::kBackupItself) {
    say(text::kStateAutosaveOld);
  }
  say(text::kStateBackups);
  return fail(refusal(code, text::kStateAgain));
}

Code putOutput(Found& found, Progress& progress) {
  if (found.outputIsClean) {
    progress.output = true;
    say(text::kOutputAlready);
    return Code::kDone;
  }
  // Only a leftover that holds the backup (a stopped qrvreplace's) may be
  // replaced; a name that appears meanwhile stops the rename.
  const OutputOptions options{
      .oldGoesFirst = false, .mayReplace = found.outputIsBackup, .header = found.header.bytes};
  const OutputResult written = writeCleanFile(found.backupInput, found.again.clean,
                                              found.again.window.get(), kOutputFileName, options);
  if (written.input.change != FileChange::kUnchanged || written.step == SealStep::kWithdrawn) {
    say(text::kBackupChanged);
    return fail(refusal(Code::kChanged, text::kNothingChanged));
  }
  if (written.step != SealStep::kSealed) {
    sayWhySealStopped(written, kOutputFileName, stagetext::kTheClean);
    return failWithState(found, progress, Code::kOutputFailed);
  }
  progress.output = true;
  say(text::kOutputWritten, {{"count", written.objects}});
  return Code::kDone;
}

Code putAutosaveBack(Found& found, Progress& progress) {
  Autosave& autosave = found.autosave;
  const bool withBackup = !found.autosaveBackup.empty();
  Code code = Code::kDone;
  switch (found.autosaveStands) {
    case Standing::kNothing:
    case Standing::kTheBackup:
      return Code::kDone;
    case Standing::kMissing: {
      if (!withBackup) return Code::kDone;
      // Nothing to check there: the copy takes the name only while it is free.
      code = copyBackup(found.autosaveBackup.c_str(), found.autosaveBackupLoaded,
                        autosave.file.c_str(), found.again.window.get(), Code::kAutosaveFailed);
      progress.autosaveBack = code == Code::kDone;
      break;
    }
    case Standing::kTheClean:
    case Standing::kBackupItself:
      code = withBackup ? putBack({.backupName = found.autosaveBackup.c_str(),
                                   .backup = found.autosaveBackupLoaded,
                                   .finalName = autosave.file.c_str(),
                                   .old = autosave.loaded,
                                   .changedLine = text::kAutosaveChanged,
                                   .failed = Code::kAutosaveFailed,
                                   .savedOver = progress.autosaveSaved},
                                  found.again.window.get(), progress.autosaveBack)
                        : moveCleanAway(autosave, progress.autosaveBack);
      break;
  }
  if (code != Code::kDone) return failWithState(found, progress, code);
  sayWithName(withBackup ? text::kAutosavePutBack : text::kAutosaveRemoved, autosave.file,
              text::kPathEnd);
  return Code::kDone;
}

Code putDatabaseBack(Found& found, Progress& progress) {
  if (found.databaseStands == Standing::kTheBackup) return Code::kDone;
  const Code code = putBack({.backupName = found.backup.c_str(),
                             .backup = found.backupInput.file,
                             .finalName = kInputFileName,
                             .old = found.database,
                             .changedLine = text::kInputChanged,
                             .failed = Code::kRestoreFailed,
                             .savedOver = progress.databaseSaved},
                            found.again.window.get(), progress.databaseBack);
  if (code != Code::kDone) return failWithState(found, progress, code);
  say(text::kInputPutBack);
  return Code::kDone;
}

Code sayDone(const Found& found) {
  sayWithName(text::kDone, found.backup, text::kPathEnd);
  const Autosave::State state = found.autosave.state;
  if (state != Autosave::kFile && state != Autosave::kNoFile) {
    say(text::kDoneNoAutosave);
  } else if (found.autosaveBackup.empty()) {
    say(text::kDoneAutosaveMissing);
  } else {
    sayWithName(text::kDoneAutosave, found.autosaveBackup, text::kPathEnd);
  }
  say(text::kDoneOutput);
  return Code::kDone;
}

}  // namespace qrv
