// Files in the current folder, through open handles: a file is judged on
// the handle it is read or written through, never by its name before an
// open, so that nothing swapped in between can be mistaken for it. Nothing
// here ever writes into a file that exists: output goes into a new file,
// made exclusively, that then replaces its final name.
// One implementation per platform: file-posix.cc and file-win32.cc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qrv {

// An open file: a descriptor (POSIX) or a handle (Windows).
struct FileHandle {
  intptr_t value = -1;
};

inline bool isOpen(FileHandle file) { return file.value != -1; }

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

// Opens an existing file for reading only, without blocking on a pipe or a
// device. On failure returns a closed handle and sets `failure` to kMissing
// or kUnknown.
FileHandle openForReading(const char* name, FileKind& failure);

// As openForReading, but one that another program holds open for writing
// makes the open fail with kInUse: on Windows for as long as it is open no
// other program can open the file for writing either; on Linux a read lease
// tells, where the file system has leases and the user owns the file, and
// is given up at once, so that it never holds up another program's open.
FileHandle openForReadingAlone(const char* name, FileKind& failure);

// Whether every write to the open file from now on, however another program
// makes it, shows in its size or times (describeOpenFile), so that a copy
// read from it need not be read again to tell. Never on POSIX: a store
// through another program's shared mapping leaves the times as they are for
// tens of seconds. On Windows, where the file system keeps a change time:
// not on FAT or exFAT, where a write whose last write time is put back
// leaves no trace.
bool timesShowEveryWrite(FileHandle file);

// What the open file is: its kind, identity and size.
FileIdentity describeOpenFile(FileHandle file);

// Reads up to n bytes at the file's position, as many as there are before
// its end. Returns the number read, or -1 on an error.
int64_t readFromFile(FileHandle file, uint8_t* buffer, int64_t n);

// The first n bytes of an open regular file, mapped for reading only: the
// system's own copy of the file, not another one. Null when it cannot be
// mapped, or is not on this platform; the caller then reads the file.
// While mapped, a file cut short by another program reads as zeros past its
// new end instead of ending the process, so a caller that maps a file must
// check its size on the open file (describeOpenFile) before it trusts what
// it read. One file is mapped at a time: null while another is.
// REQUIRES: n > 0.
const uint8_t* mapFile(FileHandle file, int64_t n);

// Ends a mapping made by mapFile.
void unmapFile(const uint8_t* bytes, int64_t n);

// Moves the file's position back to its first byte.
bool rewindFile(FileHandle file);

// Makes `name` as a new, empty file open for reading and writing. Fails when
// anything exists under that name; a link of that name is never followed.
FileHandle createNewFile(const char* name);

// As createNewFile, but no one but its owner may read or write it (POSIX:
// 0600, whatever the umask), until it is given its access
// (giveAccessToOpenFile). Windows: as createNewFile, the folder's security.
FileHandle createOwnerOnlyFile(const char* name);

// Writes all n bytes at the file's position; false when any could not be
// written (a full disk, a file-size limit).
bool writeToFile(FileHandle file, const uint8_t* bytes, int64_t n);

// The folder that holds `name`: the path before its last separator, or "."
// for a bare name.
std::string folderOf(const char* name);

// The bytes free to this user in the file system of the folder that holds
// `name`, or -1 when the system cannot tell.
int64_t freeSpaceInFolderOf(const char* name);

// Flushes what was written to the disk itself.
bool flushToDisk(FileHandle file);

// Closes the file; false when the close reports an error.
bool closeFile(FileHandle file);

// A second handle to the same open file, closed on its own: while either
// is open the file stays in being, and the system numbers no other file as
// it (FileIdentity), even once its names are gone. Closed when it cannot
// be had.
FileHandle duplicateHandle(FileHandle file);

// Removes the name (a link itself, never its target). True when nothing is
// left under it, also when nothing was there.
bool removeName(const char* name);

// Gives the file `from` the name `to` in one step, replacing whatever was
// under `to` (a link itself, never its target). True once the name is
// given: the folder of `to` is then synced where it can be, and a folder
// that cannot be opened or synced does not undo a replacement that happened.
bool replaceName(const char* from, const char* to);

// As replaceName, but never replaces: fails, and leaves both names as they
// were, when anything exists under `to`.
bool giveNewName(const char* from, const char* to);

// Swaps the files under `a` and `b` in one step: what was under each is
// then under the other, and neither name is ever missing in between. True
// once swapped: the folders are then synced where they can be. Only where
// the system has it (Linux' renameat2): elsewhere, and on a file system
// without it (FUSE, some network ones), it fails with an error that
// exchangeUnsupported accepts, and leaves both names as they were.
bool exchangeNames(const char* a, const char* b);

// True when a failed exchangeNames says that the system or the file system
// cannot swap two names at all, rather than that this swap failed.
bool exchangeUnsupported(int error);

// Gives the file `from` a further name `to` (a hard link), never replacing
// anything under `to`; the folder of `to` is then synced where it can be.
bool linkNewName(const char* from, const char* to);

// True when a failed linkNewName says that this file system, or this pair of
// folders, cannot link the file at all (no hard links, another volume, too
// many links): a copy does the job instead.
bool linkUnsupported(int error);

// False where the file system of `folder` keeps no second name for a file:
// a backup there is a copy and needs its room. POSIX: a file system known
// to keep none (FAT, exFAT) is not tried; any other is asked by trying, as
// one that a user-space driver serves (FUSE) names only itself: a probe
// file made in the folder, linked and removed again ("qrvlinkprobe.tmp",
// linked as "qrvlinkprobe.link.tmp"; leftovers of either go first). A link
// refused as links are (EPERM, EMLINK, EOPNOTSUPP) means none. True when it
// cannot tell: no probe can be made, or the link fails otherwise.
bool keepsHardLinks(const char* folder);

// True when a failed call says that something already exists under the name.
bool nameTaken(int error);

// What separates folders in a path: '\\' on Windows, '/' elsewhere.
extern const char kPathSeparator;

// The full path of the existing folder `name`, links resolved, without a
// separator at its end; empty when it is missing or no folder.
std::string fullFolderPath(const char* name);

// The names in `folder` that start with `prefix`, in no order.
std::vector<std::string> namesInFolder(const char* folder, const char* prefix);

// A moment in the computer's local time.
struct LocalTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local time now.
LocalTime localTimeNow();

// The local time of a FileIdentity's `modified`.
LocalTime localTimeOf(int64_t modified);

// What a file's owner may do with it, and who owns it: what a file that
// takes its place is given.
struct FileAccess {
  bool known = false;
  bool readOnly = false;  // no one may write it (POSIX: no write bit; Windows: the attribute)
  uint32_t owner = 0;     // POSIX: user, group and permission bits
  uint32_t group = 0;
  uint32_t mode = 0;
};

// The access of the file `name`; not known when it cannot be looked at.
FileAccess accessOf(const char* name);

struct AccessGiven {
  bool owner = true;  // false: the system would not give the file that owner
  bool mode = true;   // false: nor those permissions (or that attribute)
};

// Gives the file `name` the owner and permissions of `access`, where the
// system allows it. Only its attributes change, never its bytes.
AccessGiven giveAccess(const char* name, const FileAccess& access);

// The same for an open file, which no one can swap for another in between:
// the owner first (POSIX: a change of owner may clear the set-id bits),
// then the mode. A refused owner (not root) does not keep the mode back.
// Windows: the read-only attribute alone, as giveAccess.
AccessGiven giveAccessToOpenFile(FileHandle file, const FileAccess& access);

// A write past a file-size limit then fails as a write, instead of ending
// the process.
void ignoreFileSizeLimitSignal();

// The system's own number for the last failure of a call here: errno
// (POSIX) or GetLastError (Windows). 0 when it gave none.
int lastFileError();

// The system's own words for an error number of lastFileError, on one line,
// without a full stop at its end.
std::string fileErrorText(int error);

// True when the error says another program has the file open in a way that
// forbids the step (Windows' sharing and lock violations; never on POSIX,
// where an open file can always be removed or renamed over).
bool heldByAnotherProgram(int error);

// The same for a step that removed or renamed over `name` in a folder the
// program has just written to: Windows also says "access denied" for a file
// that another program holds, which a file that is not read-only and not a
// folder can only mean there.
bool heldByAnotherProgram(int error, const char* name);

// True when the error says the disk is full or a quota is used up.
bool diskIsFull(int error);

// From a call with a name on, until one with null: an interruption (Ctrl+C,
// a hang-up or a termination request on POSIX; Ctrl+C, Ctrl+Break, closing
// the console window, logoff or shutdown on Windows) first removes the file
// `name`, then ends the process as it would have. `name` must stay valid
// until the call with null; the handler can reach nothing else.
void removeNewFileOnInterruption(const char* name);

// One run at a time in a folder: two runs there would remove each other's
// new files and rename the other's half-written one into place.
enum class FolderLock {
  kHeld,            // this process holds it
  kTakenByAnother,  // another process holds it
  kNotPossible,     // the system cannot lock this folder: the run goes on without it
};

// Locks the current folder until `held` is closed (closeFile) or the
// process ends: the system frees it however the process ends, a kill
// included, and nothing is left to undo. POSIX locks the folder itself
// (flock) and makes no file; Windows, which cannot lock a folder that way,
// makes `lockFile` in it, open with no sharing, and removes it as the handle
// closes. `held` is open only with kHeld.
FolderLock lockThisFolder(const char* lockFile, FileHandle& held);

}  // namespace qrv
