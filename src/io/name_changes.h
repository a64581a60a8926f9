// Changes of a file's names, each in one step of the system's, a link
// itself changed, never its target. The words, as every caller uses them:
//   remove    a name goes (removeName);
//   rename    a file takes a new name that must be free (giveNewName);
//   replace   a file takes a name, replacing whatever was under it
//             (replaceName);
//   exchange  two names swap their files (exchangeNames);
//   link      a file takes a further name that must be free (linkNewName).
// A name taken (rename, replace, exchange, link) is followed by a sync of
// its folder where the system can (folders.h: syncFolderOf), so that a crash
// cannot bring the old name back; a removal is not synced. Each returns its
// result made where it failed (file_error.h), `name` the one it gave. One
// implementation per platform: name_changes-posix.cc and
// name_changes-win32.cc.
#pragma once

#include "io/file_error.h"
#include "io/file_handle.h"

namespace qrv {

// Removes the name. Done when nothing is left under it, also when nothing
// was there.
FileResult removeName(const char* name);

// Gives the file `from` the name `to` in one step, replacing whatever was
// under `to`. Done once the name is given: a folder that cannot be opened
// or synced then does not undo a replacement that happened.
FileResult replaceName(const char* from, const char* to);

// As replaceName, but never replaces: fails, and leaves both names as they
// were, when anything exists under `to`. Where the system has no rename
// that refuses a taken name, a hard link and a removal do it, and where
// there are no links either, a placeholder of our own takes the name first.
FileResult giveNewName(const char* from, const char* to);

// Swaps the files under `a` and `b` in one step: what was under each is
// then under the other, and neither name is ever missing in between. Done
// once swapped. Only where the system has it (Linux' renameat2): elsewhere,
// and on a file system without it (FUSE, some network ones), it fails with
// an error that exchangeUnsupported accepts, and leaves both names as they
// were.
FileResult exchangeNames(const char* a, const char* b);

// Gives the file `from` a further name `to` (a hard link), never replacing
// anything under `to`. A failure that linkUnsupported accepts says a copy
// must do the job instead.
FileResult linkNewName(const char* from, const char* to);

// As linkNewName, for the file open as `file` (once opened under `from`):
// where the system can name an open file (Linux, through /proc/self/fd),
// that file itself takes the name, whatever `from` stands for by now, so
// that a link put under `from` meanwhile is never what gets linked. Else
// (Windows, no /proc, or `file` closed) `from` is linked: the caller then
// compares the new name's identity, not followed, with the file's.
FileResult linkOpenFile(FileHandle file, const char* from, const char* to);

}  // namespace qrv
