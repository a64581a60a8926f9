/*
 * Answers questions about folders through POSIX calls. The free space and sync functions take a
 * file's name and find its folder with folderOf, which works on the text alone, so the file need
 * not exist. Failures give an empty result or -1, but a failed sync goes unreported.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "io/folders.h"

namespace qrv {

const char kPathSeparator = '/';

std::string folderOf(const char* name) {
  const std::string path(name);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/name" gives "/", as cutting at the slash would leave nothing; "a/b" gives "a".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fullFolderPath(const char* name) {
  char* const full = realpath(name, nullptr);
  if (full == nullptr) return {};
  std::string path(full);
  free(full);
  struct stat info {};
  // realpath resolves plain files too, so the kind is checked here.
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return path;
}

int64_t freeSpaceInFolderOf(const char* name) {
  struct statvfs folder {};
  if (statvfs(folderOf(name).c_str(), &folder) != 0) return -1;
  const uint64_t unit = folder.f_frsize > 0 ? folder.f_frsize : 1;
  // Dividing first keeps the product below from overflowing; larger amounts are capped.
  if (folder.f_bavail > static_cast<uint64_t>(INT64_MAX) / unit) return INT64_MAX;
  return static_cast<int64_t>(folder.f_bavail * unit);
}

std::vector<std::string> namesInFolder(const char* folder, const char* prefix) {
  std::vector<std::string> names;
  DIR* const listing = opendir(folder);
  if (listing == nullptr) return names;
  const size_t n = std::strlen(prefix);
  while (const struct dirent* entry = readdir(listing)) {
    if (std::strncmp(entry->d_name, prefix, n) == 0) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  return names;
}

void syncFolderOf(const char* name) {
  const int folder = open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

}  // namespace qrv
