/*
 * Carries one Autosave through a fixed order of steps, each reading what the one before it left
 * there. findAutosave sets the state and loads the file, and judgeAutosave then settles
 * alreadyClean; needsClean() rests on both, so judgeRoom and putAutosave have to come after them.
 * Up to judgeRoom no database or autosave is replaced; putAutosave does the backup, the last check
 * and the write. A step says its own refusal or failure and returns its code, while kDone also
 * stands for having nothing to do.
 */
#include "replace/autosave.h"

#include <algorithm>
#include <cstring>

#include "stage/cleaned_output.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

namespace text = replacetext;
using Code = ReplaceCode;

// The lengths are compared first, so memcmp never runs past the shorter file. An empty pair is
// equal without calling memcmp, which must not be given a null pointer even for zero bytes.
bool sameBytes(const WholeFile& a, const WholeFile& b) {
  return a.length == b.length &&
         (a.length == 0 || std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0);
}

}  // namespace

// Relies on a freshly made Autosave, whose state is kNoFolder: the missing folder and every
// refusal leave it so. Having no folder or no file is an ordinary result and returns kDone; only
// something unusable under the autosave's own name is refused.
Code findAutosave(Autosave& autosave) {
  const std::string database = fullFolderPath(".");
  const std::string parent = fullFolderPath("..");
  // At the root of a disk ".." leads back to the root itself, so equal paths mean there is no
  // parent to look in.
  if (parent.empty() || parent == database) {
    autosave.state = Autosave::kNoParent;
    sayWithName(text::kAutosaveNoParent, database, text::kAutosaveNoParentEnd);
    return Code::kDone;
  }
  const std::string wanted = parent + kPathSeparator + "saves" + kPathSeparator + "Auto Save";
  autosave.folder = fullFolderPath(wanted.c_str());
  if (autosave.folder.empty()) {
    // The lookup has just emptied the folder, so the path looked for is put back for later
    // messages.
    autosave.folder = wanted;
    sayWithName(text::kNoAutosaveFolder, wanted, text::kNoAutosaveFolderEnd);
    return Code::kDone;
  }
  // Equal paths settle it cheaply; the identities also catch the database folder reached by
  // another path, such as through a link.
  if (autosave.folder == database ||
      sameFile(identifyFile(autosave.folder.c_str()), identifyFile("."))) {
    autosave.state = Autosave::kIsDatabaseFolder;
    sayWithName(text::kAutosaveIsDatabaseFolder, autosave.folder,
                text::kAutosaveIsDatabaseFolderEnd);
    return Code::kDone;
  }
  sayWithName(text::kAutosaveFolder, autosave.folder, text::kAutosaveFolderEnd);
  autosave.file = autosave.folder + kPathSeparator + kInputFileName;
  // A run stopped in the autosave's last step left its new file, or the old
  // autosave (its backup holds it) after their names were exchanged.
  removeName(newFileNameFor(autosave.file.c_str()).c_str());
  // Refused before the file is identified or loaded, so that no later step replaces a link or
  // works on what it points to.
  if (isLink(autosave.file.c_str())) {
    return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveIsALink));
  }
  switch (identifyFile(autosave.file.c_str()).kind) {
    case FileKind::kMissing:
      // kNoFile still makes needsClean() true: the clean is written later, with no backup as there
      // is nothing to keep.
      autosave.state = Autosave::kNoFile;
      return Code::kDone;
    case FileKind::kOther:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveNotAFile));
    case FileKind::kUnknown:
    case FileKind::kInUse:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveUnreadable));
    case FileKind::kRegular:
      break;
  }
  // The look above went by name, and the file may have changed since; the load judges kind and
  // size again on the open file. The image stays in the Autosave, as later steps compare, back up
  // and check against it.
  switch (loadWholeFile(autosave.file.c_str(), autosave.loaded)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kInUse:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveInUse));
    case LoadResult::kCannotRead:
    case LoadResult::kOutOfMemory:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveUnreadable));
  }
  // One file under two names would be one world for the server: a save into
  // the autosave would change the database too.
  const FileIdentity& saved = autosave.loaded.identity;
  // Both names are relative to the current folder, which is the database's. Identities are
  // compared, not paths, so a hard link is caught too.
  if (sameFile(saved, identifyFile(kInputFileName)) ||
      sameFile(saved, identifyFile(kOutputFileName))) {
    return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveIsTheDatabase));
  }
  // Set last, so kFile implies that loaded holds the whole file.
  autosave.state = Autosave::kFile;
  return Code::kDone;
}

void certifyAutosave(Autosave& autosave, const CertifiedClean& certified) {
  if (autosave.state != Autosave::kFile) return;
  const Certification saved =
      certifyFile(autosave.file.c_str(), certified.input.file.identity,
                  {certified.clean, certified.header.bytes, false}, certified.window);
  // Any other finding leaves the file to be backed up and replaced.
  autosave.alreadyClean = saved.found == Certification::Found::kTheClean;
}

Code judgeAutosave(Autosave& autosave, const CertifiedClean& certified) {
  if (autosave.state != Autosave::kFile) return Code::kDone;
  certifyAutosave(autosave, certified);
  const WholeFile& database = certified.input.file;
  const WholeFile& loaded = autosave.loaded;
  // The byte comparison comes last, as it may read both files whole. A copy of the database with a
  // later time is not newer: same bytes, saved 12:05 against 12:00, gives false. A newer autosave
  // is only announced; the run goes on.
  autosave.newer = !autosave.alreadyClean &&
                   loaded.identity.modified > database.identity.modified &&
                   !sameBytes(loaded, database);
  if (autosave.newer) {
    sayWithName(text::kAutosaveNewer, timeText(localTimeOf(loaded.identity.modified)),
                text::kAutosaveNewerThan);
    sayWithName("", timeText(localTimeOf(database.identity.modified)), text::kAutosaveNewerEnd);
  }
  return Code::kDone;
}

// The window is scratch space for the comparison, so its contents do not survive the call.
int64_t backupNeeds(const std::string& folder, const WholeFile& file, uint8_t* window) {
  if (keepsHardLinks(folder.c_str())) return 0;
  const std::string newest = newestBackup(folder, backupStamp(localTimeNow()));
  if (!newest.empty() && holdsSameBytes(pathInFolder(folder, newest), file, window)) return 0;
  return file.length;
}

Code judgeRoom(const Autosave& autosave, const CertifiedClean& certified, int64_t databaseBackup) {
  const int64_t cleanLength = certified.clean.length;
  int64_t autosaveNeeds = 0;
  if (autosave.needsClean()) {
    autosaveNeeds = cleanLength;
    if (autosave.state == Autosave::kFile) {
      autosaveNeeds += backupNeeds(autosave.folder, autosave.loaded, certified.window);
    }
  }
  // With a clean of 300 MB, an autosave copy of 400 and a database copy of 500, one disk needs
  // 1200 MB. On two disks, 700 is asked of the autosave's and 500 of the database's, by the second
  // check below.
  const bool oneDisk = autosaveNeeds > 0 && databaseBackup > 0 &&
                       identifyFile(autosave.folder.c_str()).volume == identifyFile(".").volume;
  if (oneDisk) autosaveNeeds += databaseBackup;
  if (autosaveNeeds > 0) {
    const int64_t free = freeSpaceInFolderOf(autosave.file.c_str());
    // A negative figure refuses nothing, and exactly enough room passes.
    if (free >= 0 && free < autosaveNeeds) {
      // Refused only below the needs of a clean and two databases under
      // 2 GiB each, which the free bytes then fit; the needs themselves
      // are said in full.
      say(autosaveNeeds == cleanLength ? text::kNoRoom : text::kNoRoomWithCopies,
          {{"free", static_cast<int32_t>(free)},
           {"needed", static_cast<int32_t>(std::min<int64_t>(autosaveNeeds, INT32_MAX))}});
      sayVerbatim(autosave.folder);
      sayWithName(text::kNoRoomDatabase, fullFolderPath("."), text::kNoRoomEnd);
      return fail(refusal(Code::kNoRoom, {}));
    }
  }
  // Also reached when the autosave needs nothing, as oneDisk is then false.
  if (databaseBackup > 0 && !oneDisk) {
    const int64_t free = freeSpaceInFolderOf(certified.input.name);
    if (free >= 0 && free < databaseBackup) {
      say(text::kNoRoomForBackup,
          {{"free", static_cast<int32_t>(free)}, {"needed", static_cast<int32_t>(databaseBackup)}});
      sayWithName("", fullFolderPath("."), text::kNoRoomEnd);
      return fail(refusal(Code::kNoRoom, {}));
    }
  }
  return Code::kDone;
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
  WholeFile& loaded = static_cast<Autosave*>(context)->loaded;
  // Has to precede the check, which could otherwise take the run's own rename for another
  // program's write.
  takeOwnNameChange(loaded, oldName);
  // A server that holds it open to write would write into the backup next.
  return !heldOpenToWrite(oldName) &&
         checkFileUnchanged(oldName, loaded, CheckDepth::kBytes).change == FileChange::kUnchanged;
}

}  // namespace

// An existing file goes through backup, check and write, in that order; with kNoFile only the
// write is left. A failed backup returns before anything is replaced.
Code putAutosave(Autosave& autosave, const CertifiedClean& certified, const std::string& stamp,
                 Progress& progress) {
  Input& input = certified.input;
  if (autosave.state == Autosave::kFile) {
    if (autosave.alreadyClean) {
      progress.autosaveClean = true;
      sayWithName(text::kAutosaveAlreadyClean, autosave.file, text::kAutosaveAlreadyCleanEnd);
      noteEarlierAutosaveBackup(autosave, stamp, progress);
      return Code::kDone;
    }
    const BackupResult backup = backUp(autosave.file.c_str(), autosave.folder + kPathSeparator,
                                       autosave.loaded, stamp, certified.window);
    const Code backed = reportBackup(backup, kAutosaveBackup, progress, progress.autosaveBackup);
    if (backed != Code::kDone) return backed;
    // A save made since the load would be missing from what was judged and backed up, so the file
    // is compared once more, bytes included.
    const FileCheck check = checkFileUnchanged(autosave.file.c_str(), autosave.loaded);
    if (check.change == FileChange::kCannotCheck) {
      sayFileFailure(false, text::kCannotCheckAutosave, check.error);
      return failWithState(progress, Code::kAutosaveFailed);
    }
    if (check.change != FileChange::kUnchanged) {
      say(text::kAutosaveChanged);
      return failWithState(progress, Code::kChanged);
    }
  }
  // Ends the run's part here for the states without a usable folder.
  if (!autosave.needsClean()) return Code::kDone;
  // The new file takes the old one's owner and permissions, as the new
  // Qrvdata.sds does; the old one is checked again as it goes.
  const FileAccess access =
      autosave.state == Autosave::kFile ? accessOf(autosave.file.c_str()) : FileAccess{};
  OutputOptions options{false, autosave.state == Autosave::kFile, certified.header.bytes};
  if (autosave.state == Autosave::kFile) {
    options.oldStillStands = {oldAutosaveStands, &autosave};
    // Left unset when the access could not be learned, which also silences the messages about
    // owner and mode at the end.
    if (access.known) options.access = &access;
  }
  const OutputResult written =
      writeCleanFile(input, certified.clean, certified.window, autosave.file.c_str(), options);
  // Looked at before the step, so that a database that moved is reported as the cause, not as a
  // failure of the autosave.
  if (written.input.change != FileChange::kUnchanged) {
    return failForMovedInput(progress, written.input);
  }
  if (written.step == SealStep::kOldChanged) {
    sayWhySealStopped(written, autosave.file.c_str(), stagetext::kTheClean);
    // What stands under the autosave's name decides: the new file counts as clean, anything else
    // as saved since. Either way the run fails with kChanged.
    progress.autosaveClean = written.left == FinalName::kNew;
    progress.autosaveSavedSince = !progress.autosaveClean;
    return failWithState(progress, Code::kChanged);
  }
  if (written.step != SealStep::kSealed) {
    sayWhySealStopped(written, autosave.file.c_str(), stagetext::kTheClean);
    return failWithState(progress, Code::kAutosaveFailed);
  }
  progress.autosaveClean = true;
  sayWithName(text::kAutosaveWritten, autosave.file, text::kAutosaveWrittenEnd);
  // The clean is already in place, so an owner or mode that could not be given is only said and
  // the result stays kDone.
  if (options.access != nullptr) {
    if (!written.accessGiven.owner) say(text::kAutosaveOwnerNotGiven);
    if (!written.accessGiven.mode) say(text::kAutosaveModeNotGiven);
  }
  return Code::kDone;
}

}  // namespace qrv
