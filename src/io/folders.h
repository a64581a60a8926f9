// Folders: the one that holds a name, its full path, its free space, the
// names in it, and the sync that makes a change of a name in it last. One
// implementation per platform: folders-posix.cc and folders-win32.cc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrv {

// What separates folders in a path: '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// The folder that holds `name`: the path before its last separator, or "."
// for a bare name.
std::string folderOf(const char* name);

// The full path of the existing folder `name`, links resolved, without a
// separator at its end; empty when it is missing or no folder.
std::string fullFolderPath(const char* name);

// The bytes free to this user in the file system of the folder that holds
// `name`, or -1 when the system cannot tell.
int64_t freeSpaceInFolderOf(const char* name);

// The names in `folder` that start with `prefix`, in no order.
std::vector<std::string> namesInFolder(const char* folder, const char* prefix);

// Flushes the folder that holds `name` to the disk, so that a name changed
// in it stays changed after a crash. Some file systems cannot sync a folder
// at all, and the name has changed whatever the sync says: a failure is
// nobody's, and not told. Windows: nothing, its renames write through.
void syncFolderOf(const char* name);

}  // namespace qrv
