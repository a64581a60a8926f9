#include "place/backups.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "io/clock.h"
#include "io/file_error.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/folders.h"
#include "io/name_changes.h"
#include "io/reading.h"
#include "place/sealed_copy.h"
#include "place/swap.h"
#include "stage/names.h"

namespace qrv {
namespace {

// Removes the new files of copies that a killed run left in `folder`: they
// never got a backup's name, and a later run picks names of its own second.
void removeLeftoverCopies(const std::string& folder) {
  for (const std::string& name :
       namesInFolder(folder.empty() ? "." : folder.c_str(), kBackupPrefix)) {
    if (isLeftoverCopy(name)) removeName((folder + name).c_str());
  }
}

}  // namespace

std::string timeText(const LocalTime& time) {
  std::string stamp = backupStamp(time);
  stamp[10] = ' ';
  stamp[13] = ':';
  stamp[16] = ':';
  return stamp;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : folder + kPathSeparator + name;
}

namespace {

// A link under a backup's name is no backup: what it reaches may be the
// very file it would stand for. Nor is a folder, a pipe or a device.
bool isOddName(const std::string& path) {
  return isLink(path.c_str()) || identifyName(path.c_str()).kind == FileKind::kOther;
}

// The backup names of `folder` stamped `from` or later ("": all), those that
// are files of their own apart from the odd ones.
struct BackupNames {
  std::vector<std::string> files;
  std::vector<std::string> odd;
};

BackupNames backupNamesIn(const std::string& folder, const std::string& from) {
  BackupNames names;
  for (std::string& name : namesInFolder(folder.c_str(), kBackupPrefix)) {
    const std::optional<BackupPlace> place = backupPlace(name);
    if (!place || place->stamp < from) continue;
    (isOddName(pathInFolder(folder, name)) ? names.odd : names.files).push_back(std::move(name));
  }
  return names;
}

// The first odd name stamped no later than `now`, or "".
std::string oddNameBy(const BackupNames& names, const std::string& now) {
  for (const std::string& name : names.odd) {
    if (backupPlace(name)->stamp <= now) return name;
  }
  return "";
}

}  // namespace

std::string newestBackup(const std::string& folder, const std::string& now) {
  return newestBackupOf(backupNamesIn(folder, "").files, now);
}

std::string pairedBackup(const std::string& folder, const std::string& databaseBackup,
                         const std::string& now, const CountedClean& counted) {
  const std::optional<BackupPlace> paired = backupPlace(databaseBackup);
  if (!paired) return "";
  std::vector<std::string> backups = backupNamesIn(folder, paired->stamp).files;
  // A backup of this run's clean was made after this run put it there, by
  // another database folder's run beside the same autosave folder.
  for (std::string newest = newestBackupOf(backups, now); !newest.empty();
       newest = newestBackupOf(backups, now)) {
    if (certifyCountedClean(pathInFolder(folder, newest).c_str(), counted).found !=
        Certification::Found::kTheClean) {
      return newest;
    }
    std::erase(backups, newest);
  }
  return "";
}

bool oddBackupThere(const std::string& folder, const std::string& now) {
  return !oddNameBy(backupNamesIn(folder, ""), now).empty();
}

std::string oddPairedName(const std::string& folder, const std::string& databaseBackup,
                          const std::string& now) {
  const std::optional<BackupPlace> paired = backupPlace(databaseBackup);
  if (!paired) return "";
  return oddNameBy(backupNamesIn(folder, paired->stamp), now);
}

bool holdsSameBytes(const std::string& name, const WholeFile& file, uint8_t* window) {
  OpenFailure failure;
  const FileHandle handle = openForReading(name.c_str(), failure);
  if (!isOpen(handle)) return false;
  const FileIdentity identity = describeOpenFile(handle);
  bool same = identity.kind == FileKind::kRegular && identity.size == file.length;
  for (int64_t at = 0; same && at < file.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kReadBackWindowLength, file.length - at));
    same = readFromFile(handle, window, n).got == n && std::memcmp(window, file.bytes + at, n) == 0;
    at += n;
  }
  closeFile(handle);
  return same;
}

std::string backupHolding(const std::string& folder, const WholeFile& file,
                          const std::string& stamp, const std::string& notBefore, uint8_t* window) {
  const std::string newest = newestBackup(folder.empty() ? "." : folder, stamp);
  if (newest.empty() || backupPlace(newest)->stamp < notBefore) return "";
  const std::string path = folder + newest;
  const bool holds =
      sameFile(identifyFile(path.c_str()), file.identity) || holdsSameBytes(path, file, window);
  return holds ? path : "";
}

BackupResult backUp(const char* name, const std::string& folder, WholeFile& file,
                    const std::string& stamp, const std::string& notBefore, uint8_t* window) {
  removeLeftoverCopies(folder);
  if (std::string path = backupHolding(folder, file, stamp, notBefore, window); !path.empty()) {
    return {BackupResult::kAlready, std::move(path)};
  }
  std::string path;
  for (int32_t n = 1; n <= kMostBackupsInOneSecond; ++n) {
    path = folder + backupName(stamp, n);
    const FileResult linked =
        linkOpenFile(file.held ? *file.held : FileHandle{}, name, path.c_str());
    if (linked.ok()) {
      // Linked by name, a link put under it meanwhile is linked itself.
      const FileIdentity made = identifyName(path.c_str());
      if (made.kind != FileKind::kRegular && isLink(path.c_str()) &&
          removeName(path.c_str()).ok()) {
        return {BackupResult::kBecameLink, name};
      }
      if (made.kind != FileKind::kRegular || !refreshChangeTime(file, path.c_str())) {
        return {BackupResult::kNotTheFile, path};
      }
      return {BackupResult::kLinked, path};
    }
    const int error = linked.error;
    if (nameTaken(error)) continue;
    if (!linkUnsupported(error)) return {BackupResult::kLinkFailed, path, error};
    const Sealed sealed = sealCopy(name, file, path.c_str(), window);
    if (sealed.step == SealStep::kSealed) return {BackupResult::kCopied, path};
    if (sealed.step == SealStep::kRename && nameTaken(sealed.error)) continue;
    if (sealed.step == SealStep::kWithdrawn) return {BackupResult::kNotTheFile, path};
    return {BackupResult::kCopyFailed, path, sealed.error, sealed};
  }
  return {BackupResult::kNoFreeName, path};
}

}  // namespace qrv
