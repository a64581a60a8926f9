#include "place/autosave_folder.h"

#include "io/clock.h"
#include "io/file_identity.h"
#include "io/folder_lock.h"
#include "io/folders.h"
#include "io/link_probe.h"
#include "io/name_changes.h"
#include "place/backups.h"
#include "stage/names.h"

namespace qrv {
namespace {

// What a stopped run leaves under the autosave's scratch name is its own:
// the clean, whole or cut short by a kill as it was written, a copy of the
// newest backup there, or the old autosave (that backup holds its bytes)
// after an exchange; and a link is no one's file. Anything else may be a
// save of the server's that a run could not put back.
bool leftoverIsOurs(const std::string& leftover, const Autosave& autosave,
                    const CountedClean& counted) {
  if (isLink(leftover.c_str())) return true;
  const Certification::Found found = certifyCountedClean(leftover.c_str(), counted).found;
  if (found == Certification::Found::kTheClean || found == Certification::Found::kShorter) {
    return true;
  }
  const std::string newest = newestBackup(autosave.folder, backupStamp(localTimeNow()));
  WholeFile backup;
  return !newest.empty() &&
         loadWholeFile(pathInFolder(autosave.folder, newest).c_str(), backup) ==
             LoadResult::kLoaded &&
         holdsSameBytes(leftover, backup, counted.window);
}

AutosaveRefused loadAutosave(Autosave& autosave, const CountedClean& counted) {
  const std::string leftover = newFileNameFor(autosave.file.c_str());
  if (identifyName(leftover.c_str()).kind != FileKind::kMissing) {
    if (!leftoverIsOurs(leftover, autosave, counted)) return AutosaveRefused::kLeftoverNotOurs;
    removeName(leftover.c_str());
  }
  // A probe for links whose removal failed left its names here.
  for (const char* probe : {kLinkProbeLinkName, kLinkProbeFileName}) {
    removeName(pathInFolder(autosave.folder, probe).c_str());
  }
  if (isLink(autosave.file.c_str())) return AutosaveRefused::kIsALink;
  switch (identifyFile(autosave.file.c_str()).kind) {
    case FileKind::kMissing:
      return AutosaveRefused::kNone;
    case FileKind::kOther:
      return AutosaveRefused::kNotAFile;
    case FileKind::kUnknown:
    case FileKind::kInUse:
      return AutosaveRefused::kUnreadable;
    case FileKind::kRegular:
      break;
  }
  switch (loadWholeFile(autosave.file.c_str(), autosave.loaded)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kInUse:
      return AutosaveRefused::kInUse;
    case LoadResult::kCannotRead:
    case LoadResult::kOutOfMemory:
      return AutosaveRefused::kUnreadable;
  }
  // Loaded through a link put under its name meanwhile, it is not the
  // autosave's own file.
  if (!sameFile(identifyName(autosave.file.c_str()), autosave.loaded.identity)) {
    return isLink(autosave.file.c_str()) ? AutosaveRefused::kIsALink : AutosaveRefused::kNotAFile;
  }
  // One file under two names would be one world for the server: a save into
  // the autosave would change the database too.
  const FileIdentity& saved = autosave.loaded.identity;
  if (sameFile(saved, identifyFile(kInputFileName)) ||
      sameFile(saved, identifyFile(kOutputFileName))) {
    return AutosaveRefused::kIsTheDatabase;
  }
  autosave.state = Autosave::kFile;
  return AutosaveRefused::kNone;
}

}  // namespace

AutosaveRefused findAutosave(Autosave& autosave, const CountedClean& counted) {
  const std::string database = fullFolderPath(".");
  const std::string parent = fullFolderPath("..");
  if (parent.empty() || parent == database) {
    autosave.state = Autosave::kNoParent;
    return AutosaveRefused::kNone;
  }
  const std::string wanted = autosaveFolderPath(parent);
  autosave.folder = fullFolderPath(wanted.c_str());
  if (autosave.folder.empty()) {
    autosave.state = Autosave::kNoFolder;
    autosave.folder = wanted;
    return AutosaveRefused::kNone;
  }
  if (autosave.folder == database ||
      sameFile(identifyFile(autosave.folder.c_str()), identifyFile("."))) {
    autosave.state = Autosave::kIsDatabaseFolder;
    return AutosaveRefused::kNone;
  }
  autosave.state = Autosave::kNoFile;
  // Reached through a link, it is another folder than the one beside the
  // database folder: named as looked for, and nothing there touched.
  if (isLink(savesFolderPath(parent).c_str()) || isLink(wanted.c_str())) {
    autosave.folder = wanted;
    autosave.file = autosave.folder + kPathSeparator + kInputFileName;
    return AutosaveRefused::kFolderIsALink;
  }
  autosave.file = autosave.folder + kPathSeparator + kInputFileName;
  // Held before anything there is touched, the leftovers' removal first.
  FileHandle hold;
  switch (lockFolder(autosave.folder.c_str(), kLockFileName, hold)) {
    case FolderLock::kHeld:
      autosave.hold = HeldFile(new FileHandle(hold));
      break;
    case FolderLock::kTakenByAnother:
      return AutosaveRefused::kFolderHeld;
    case FolderLock::kNameInTheWay:
      return AutosaveRefused::kLockInTheWay;
    case FolderLock::kNotPossible:
      break;
  }
  return loadAutosave(autosave, counted);
}

void certifyAutosave(Autosave& autosave, const CountedClean& counted) {
  if (autosave.state != Autosave::kFile) return;
  const Certification saved = certifyCountedClean(autosave.file.c_str(), counted);
  autosave.alreadyClean = saved.found == Certification::Found::kTheClean;
}

void judgeAutosave(Autosave& autosave, const WholeFile& database, const CountedClean& counted) {
  if (autosave.state != Autosave::kFile) return;
  certifyAutosave(autosave, counted);
  const WholeFile& loaded = autosave.loaded;
  autosave.newer = !autosave.alreadyClean &&
                   loaded.identity.modified > database.identity.modified &&
                   !sameBytes(loaded, database);
}

int64_t backupNeeds(const std::string& folder, const WholeFile& file, const std::string& notBefore,
                    uint8_t* window) {
  if (keepsHardLinks(folder.c_str(), {.file = kLinkProbeFileName, .link = kLinkProbeLinkName})) {
    return 0;
  }
  const std::string inFolder = folder == "." ? "" : folder + kPathSeparator;
  const std::string now = backupStamp(localTimeNow());
  return backupHolding(inFolder, file, now, notBefore, window).empty() ? file.length : 0;
}

Room checkRoom(const RoomNeeds& needs) {
  int64_t autosaveNeeds = needs.autosave;
  const bool oneDisk =
      autosaveNeeds > 0 && needs.database > 0 &&
      identifyFile(needs.autosaveFolder.c_str()).volume == identifyFile(".").volume;
  if (oneDisk) autosaveNeeds += needs.database;
  if (autosaveNeeds > 0) {
    const int64_t free = freeSpaceInFolderOf(needs.autosaveFile.c_str());
    if (free >= 0 && free < autosaveNeeds) return {Room::kAutosaveDisk, free, autosaveNeeds};
  }
  if (needs.database > 0 && !oneDisk) {
    const int64_t free = freeSpaceInFolderOf(needs.databaseFile);
    if (free >= 0 && free < needs.database) return {Room::kDatabaseDisk, free, needs.database};
  }
  return {};
}

}  // namespace qrv
