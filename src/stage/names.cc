/*
 * Builds the names of backups and the paths of the save folders, and reads backup names back into
 * a stamp and a number. backupPlace accepts just the forms that backupName writes, so the two must
 * change together. Leftover detection and the choice of the newest backup both go through that
 * parser, which keeps foreign names out of them. Nothing here touches the disk or keeps state.
 */
#include "stage/names.h"

#include <cstdio>
#include <cstring>

namespace qrv {
namespace {

constexpr char kBackupSuffix[] = ".bak";
constexpr char kStampPattern[] = "0000-00-00_00-00-00";  // '0' stands for a digit
constexpr size_t kStampLength = sizeof kStampPattern - 1;

bool endsWith(const std::string& name, const char* end) {
  const size_t n = std::strlen(end);
  return name.size() >= n && name.compare(name.size() - n, n, end) == 0;
}

// Checks the shape alone, digit places and separators, not whether month or hour is in range.
bool isStamp(const std::string& text) {
  if (text.size() != kStampLength) return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kStampPattern[i] == '0' ? !digit : text[i] != kStampPattern[i]) return false;
  }
  return true;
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
  // The length test comes first: it keeps the subtraction for the number below from wrapping
  // around.
  if (name.size() < prefix + kStampLength + suffix || name.compare(0, prefix, kBackupPrefix) != 0 ||
      !endsWith(name, kBackupSuffix)) {
    return std::nullopt;
  }
  BackupPlace place{.stamp = name.substr(prefix, kStampLength), .n = 1};
  if (!isStamp(place.stamp)) return std::nullopt;
  const std::string number =
      name.substr(prefix + kStampLength, name.size() - suffix - prefix - kStampLength);
  if (number.empty()) return place;
  // "_2" to "_99", as backupName writes them: no other number is ours.
  if (number.size() < 2 || number.size() > 3 || number[0] != '_' || number[1] == '0') {
    return std::nullopt;
  }
  // The default 1 must go before digits are added: "_12" gives 1, then 12.
  place.n = 0;
  for (size_t i = 1; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') return std::nullopt;
    place.n = place.n * 10 + (number[i] - '0');
  }
  // "_1" ends here, since a first backup is written without a number.
  if (place.n < 2) return std::nullopt;
  return place;
}

bool isLaterBackup(const BackupPlace& a, const BackupPlace& b) {
  // Numbers compare as integers: within one second 10 is later than 9, though "_10" sorts before
  // "_9" as text.
  return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
}

bool isLeftoverCopy(const std::string& name) {
  const std::string ending = newFileNameFor("");
  // The ending is tested first, so the subtraction cannot wrap on a short name.
  return endsWith(name, ending.c_str()) &&
         backupPlace(name.substr(0, name.size() - ending.size())).has_value();
}

std::string newestBackupOf(const std::vector<std::string>& names, const std::string& now) {
  std::string newest;
  BackupPlace best;
  for (const std::string& name : names) {
    const std::optional<BackupPlace> place = backupPlace(name);
    // Fixed-width stamps make text order time order; a stamp equal to now still counts.
    if (!place || place->stamp > now) continue;
    // While newest is empty, best holds no real place and must not be compared.
    if (newest.empty() || isLaterBackup(*place, best)) {
      newest = name;
      best = *place;
    }
  }
  return newest;
}

std::string savesFolderPath(const std::string& parent) { return parent + kPathSeparator + "saves"; }

std::string autosaveFolderPath(const std::string& parent) {
  return savesFolderPath(parent) + kPathSeparator + "Auto Save";
}

}  // namespace qrv
