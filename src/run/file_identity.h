// What a file name in the current folder stands for, after following links:
// nothing, a regular file, or something else (a folder, a pipe, a device, a
// socket), and which file it is. Two names stand for the same file when their
// identities are equal: through symbolic links and hard links alike.
// One implementation per platform: file_identity-posix.cc and
// file_identity-win32.cc.
#pragma once

#include <cstdint>

namespace qrv {

enum class FileKind {
  kMissing,  // no such file (a link to nothing included)
  kRegular,
  kOther,    // exists, but is no regular file
  kUnknown,  // cannot be looked at (no permission to search the folder, ...)
};

struct FileIdentity {
  FileKind kind = FileKind::kMissing;
  uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
  uint64_t file = 0;    // inode (POSIX) or file index (Windows)
};

// Looks the name up without opening it for reading or writing, so that
// neither a pipe nor a device can block or change.
FileIdentity identifyFile(const char* name);

// True when both identities name one existing file.
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  const auto known = [](FileKind k) { return k == FileKind::kRegular || k == FileKind::kOther; };
  return known(a.kind) && known(b.kind) && a.volume == b.volume && a.file == b.file;
}

}  // namespace qrv
