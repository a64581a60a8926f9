#include "place/backups.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/clock.h"
#include "io/file_error.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/folders.h"
#include "io/name_changes.h"
#include "io/reading.h"
#include "place/sealed_copy.h"
#include "place/swap.h"

namespace qrv {
namespace {

constexpr char kBackupSuffix[] = ".bak";
constexpr char kStampPattern[] = "0000-00-00_00-00-00";  // '0' stands for a digit
constexpr size_t kStampLength = sizeof kStampPattern - 1;

bool endsWith(const std::string& name, const char* end) {
  const size_t n = std::strlen(end);
  return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
}

bool isStamp(const std::string& text) {
  if (text.size() != kStampLength) return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kStampPattern[i] == '0' ? !digit : text[i] != kStampPattern[i]) return false;
  }
  return true;
}

// The new file of a copy: its backup's name with the sealed file's ending.
bool isLeftoverCopy(const std::string& name) {
  const std::string ending = newFileNameFor("");
  return endsWith(name, ending.c_str()) &&
         backupPlace(name.substr(0, name.size() - ending.size())).has_value();
}

// Removes the new files of copies that a killed run left in `folder`: they
// never got a backup's name, and a later run picks names of its own second.
void removeLeftoverCopies(const std::string& folder) {
  for (const std::string& name :
       namesInFolder(folder.empty() ? "." : folder.c_str(), kBackupPrefix)) {
    if (isLeftoverCopy(name)) removeName((folder + name).c_str());
  }
}

}  // namespace

std::string backupStamp(const LocalTime& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", static_cast<int>(time.year),
                static_cast<int>(time.month), static_cast<int>(time.day),
                static_cast<int>(time.hour), static_cast<int>(time.minute),
                static_cast<int>(time.second));
  return stamp;
}

std::string timeText(const LocalTime& time) {
  std::string stamp = backupStamp(time);
  stamp[10] = ' ';
  stamp[13] = ':';
  stamp[16] = ':';
  return stamp;
}

std::string backupName(const std::string& stamp, int32_t n) {
  std::string name = kBackupPrefix;
  name += stamp;
  if (n > 1) {
    name += '_';
    name += std::to_string(n);
  }
  name += kBackupSuffix;
  return name;
}

std::optional<BackupPlace> backupPlace(const std::string& name) {
  const size_t prefix = std::strlen(kBackupPrefix);
  const size_t suffix = std::strlen(kBackupSuffix);
  if (name.size() < prefix + kStampLength + suffix || name.compare(0, prefix, kBackupPrefix) != 0 ||
      !endsWith(name, kBackupSuffix)) {
    return std::nullopt;
  }
  BackupPlace place{name.substr(prefix, kStampLength), 1};
  if (!isStamp(place.stamp)) return std::nullopt;
  const std::string number =
      name.substr(prefix + kStampLength, name.size() - suffix - prefix - kStampLength);
  if (number.empty()) return place;
  // "_2" to "_99", as backupName writes them: no other number is ours.
  if (number.size() < 2 || number.size() > 3 || number[0] != '_' || number[1] == '0') {
    return std::nullopt;
  }
  place.n = 0;
  for (size_t i = 1; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return std::nullopt;
    place.n = place.n * 10 + (number[i] - '0');
  }
  if (place.n < 2) return std::nullopt;
  return place;
}

bool isLaterBackup(const BackupPlace& a, const BackupPlace& b) {
  return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
  return folder == "." ? name : folder + kPathSeparator + name;
}

std::string newestBackup(const std::string& folder, const std::string& now) {
  std::string newest;
  BackupPlace best;
  for (const std::string& name : namesInFolder(folder.c_str(), kBackupPrefix)) {
    const std::optional<BackupPlace> place = backupPlace(name);
    // A link under a backup's name is no backup: what it reaches may be the
    // very file it would stand for.
    if (!place || place->stamp > now || isLink(pathInFolder(folder, name).c_str())) {
      continue;
    }
    if (newest.empty() || isLaterBackup(*place, best)) {
      newest = name;
      best = *place;
    }
  }
  return newest;
}

std::string pairedBackup(const std::string& folder, const std::string& databaseBackup,
                         const std::string& now) {
  const std::optional<BackupPlace> paired = backupPlace(databaseBackup);
  const std::string newest = newestBackup(folder, now);
  if (!paired || newest.empty() || backupPlace(newest)->stamp < paired->stamp) return "";
  return newest;
}

bool holdsSameBytes(const std::string& name, const WholeFile& file, uint8_t* window) {
  FileKind failure = FileKind::kMissing;
  const FileHandle handle = openForReading(name.c_str(), failure);
  if (!isOpen(handle)) return false;
  const FileIdentity identity = describeOpenFile(handle);
  bool same = identity.kind == FileKind::kRegular && identity.size == file.length;
  for (int64_t at = 0; same && at < file.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kReadBackWindowLength, file.length - at));
    same = readFromFile(handle, window, n) == n && std::memcmp(window, file.bytes + at, n) == 0;
    at += n;
  }
  closeFile(handle);
  return same;
}

BackupResult backUp(const char* name, const std::string& folder, WholeFile& file,
                    const std::string& stamp, uint8_t* window) {
  removeLeftoverCopies(folder);
  const std::string newest = newestBackup(folder.empty() ? "." : folder, stamp);
  if (!newest.empty()) {
    const std::string path = folder + newest;
    if (sameFile(identifyFile(path.c_str()), file.identity) || holdsSameBytes(path, file, window)) {
      return {BackupResult::kAlready, path};
    }
  }
  std::string path;
  for (int32_t n = 1; n <= kMostBackupsInOneSecond; ++n) {
    path = folder + backupName(stamp, n);
    if (linkNewName(name, path.c_str())) {
      if (!refreshChangeTime(file, path.c_str())) return {BackupResult::kNotTheFile, path};
      return {BackupResult::kLinked, path};
    }
    const int error = lastFileError();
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
