// Who owns a file and what may be done with it: what a file that takes the
// place of another is given, so that the server finds it as it left the
// old one. Only attributes change here, never bytes. One implementation per
// platform: access-posix.cc and access-win32.cc.
#pragma once

#include <cstdint>

#include "io/file_handle.h"

namespace qrv {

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
// system allows it; a link of that name is not followed.
AccessGiven giveAccess(const char* name, const FileAccess& access);

// The same for an open file, which no one can swap for another in between:
// the owner first (POSIX: a change of owner may clear the set-id bits),
// then the mode. A refused owner (not root) does not keep the mode back.
// Windows: the read-only attribute alone, as giveAccess.
AccessGiven giveAccessToOpenFile(FileHandle file, const FileAccess& access);

}  // namespace qrv
