// What a file is, and whether it is still the one seen before: its kind,
// its identity (volume and number), size and times, looked at through an
// open file or, informatively only, by name. Nothing here opens a file for
// reading or writing. One implementation per platform:
// file_identity-posix.cc and file_identity-win32.cc.
#pragma once

#include <cstdint>

#include "io/file_handle.h"

namespace qrv {

enum class FileKind {
  kMissing,  // no such file (a link to nothing included)
  kRegular,
  kOther,    // exists, but is no regular file (a folder, a pipe, a device)
  kUnknown,  // cannot be looked at or opened (no permission, ...)
  kInUse,    // open in another program that may write to it (Windows)
};

struct FileIdentity {
  FileKind kind = FileKind::kMissing;
  uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
  uint64_t file = 0;    // inode (POSIX) or file index (Windows)
  int64_t size = 0;     // bytes, for a regular file
  // Last write and last change of the file or its attributes, in the
  // platform's own ticks: compared, never shown.
  int64_t modified = 0;
  int64_t changed = 0;
  // kUnknown or kInUse: the system's number for why it could not be looked
  // at, taken where the look failed; 0 when it gave none.
  int error = 0;
};

// True when both identities name one existing file.
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  const auto known = [](FileKind k) { return k == FileKind::kRegular || k == FileKind::kOther; };
  return known(a.kind) && known(b.kind) && a.volume == b.volume && a.file == b.file;
}

// True when both identities name one existing file, and nothing shows that
// it was written, cut or changed between them.
inline bool sameFileUnchanged(const FileIdentity& a, const FileIdentity& b) {
  return sameFile(a, b) && a.size == b.size && a.modified == b.modified && a.changed == b.changed;
}

// True when the file was last written less than a few seconds ago, or its
// time is ahead of this computer's clock: a write now might then leave its
// times as they are, as file systems keep them coarsely (FAT to 2 seconds,
// others to the kernel's clock tick). Past that, any write shows in them.
bool modifiedLately(const FileIdentity& file);

// What `name` stands for now, after following links, looked up without
// opening it for reading or writing. Informative only: the answer can be
// stale by the time anything is opened.
FileIdentity identifyFile(const char* name);

// What the name itself stands for, a link not followed: a link (Windows:
// any reparse point) is kOther, with its own identity, never its target's.
// Informative only, as identifyFile.
FileIdentity identifyName(const char* name);

// True when the name is itself a symbolic link (Windows: a reparse point,
// a junction included), not followed; false when it is anything else or
// cannot be looked at.
bool isLink(const char* name);

// What the open file is: its kind, identity and size.
FileIdentity describeOpenFile(FileHandle file);

// Whether every write to the open file from now on, however another program
// makes it, shows in its size or times (describeOpenFile), so that a copy
// read from it need not be read again to tell. Never on POSIX: a store
// through another program's shared mapping leaves the times as they are for
// tens of seconds. On Windows, where the file system keeps a change time:
// not on FAT or exFAT, where a write whose last write time is put back
// leaves no trace.
bool timesShowEveryWrite(FileHandle file);

}  // namespace qrv
