// The last step of a program that puts one database in place of another: a
// certified new file takes the final name, where the system can by an
// exchange of the two names, after which the old file is checked under the
// new file's name and swapped back on a change, so that a save of the
// server's in the moment before is never lost (and one in the moment after
// stays under the final name); elsewhere by a rename over it right after
// the last check. A plain result; each program says what it means in its
// own texts.
#pragma once

#include "io/access.h"
#include "io/file_identity.h"
#include "io/whole_file.h"

namespace qrv {

// A file gains or loses a name through this run: its change time moves,
// nothing else. When `name` is still the file loaded as `file`, with its
// size and last write as they were, its new change time is taken as the one
// it was loaded with, so that later checks do not take the run's own step for
// another program's. False, with `file` as it was, otherwise.
bool refreshChangeTime(WholeFile& file, const char* name);

// Whether another program holds the file `name` open to write, where the
// system can tell (openForReadingAlone): a write it makes later would reach
// whatever name the file then has.
bool heldOpenToWrite(const char* name);

// The old file of an exchange, now under `name` (the new file's), checked as
// it was loaded: a save that landed after the last check is found there.
// Its change time, moved by the exchange, is taken first (refreshChangeTime).
struct OldCheck {
  bool held = false;  // held open to write: a write would reach the backup next
  FileCheck check;    // kChanged when held
  bool stands() const { return check.change == FileChange::kUnchanged; }
};
OldCheck checkOldAfterExchange(WholeFile& old, const char* name);

// What takes the place of what.
struct SwapPlan {
  const char* newName = nullptr;    // the certified file, as `certified` saw it
  FileIdentity certified;           // its identity on both sides of its certification
  const char* finalName = nullptr;  // where the old file is now, loaded as `old`
  WholeFile* old = nullptr;         // checked by its bytes before and after
  // After the exchange the old file stands under `newName`: removed there,
  // or kept under it (the caller gives it its own name).
  bool keepOld = false;
};

struct Swap {
  enum class Kind {
    kSwapped,      // an exchange: the new file under the final name, the old one checked
    kRenamedOver,  // no exchange on this system: the new file renamed over the old one
    // Nothing changed: the old file moved before (`old` says how), or the
    // new one is no longer the file certified.
    kOldMoved,
    kNewMoved,
    kFailed,          // the exchange or the rename failed (`error`); nothing changed
    kOldChanged,      // found changed after the exchange (`old`), and swapped back
    kOldHeld,         // found held open to write after the exchange, and swapped back
    kCannotSwapBack,  // changed or held, and the swap back failed: the new file stays
    // After the exchange another file, no link, took the final name (a
    // server that saves by a rename): it is a save that came after the
    // swap, and stays there. The old file is under `newName`, checked as
    // `old` says, and removed there as for kSwapped while it stands
    // (`oldNameLeft` otherwise).
    kSavedOver,
    // A link (looked at, never followed) in place of `link`'s file, found
    // before the step (nothing changed) or after the exchange (swapped
    // back; should that fail, kCannotSwapBack).
    kLinkFound,
    // The same, after a rename over the old file where there is no
    // exchange: the final name is that link now, and cannot be given back.
    kLinkLeft,
  } kind = Kind::kSwapped;
  const char* link = nullptr;  // kLinkFound, kLinkLeft: plan.newName or plan.finalName
  FileCheck old;
  int error = 0;
  // Given to the new file before it takes the name, from the old one; none
  // for kOldMoved and kNewMoved.
  FileAccess access;
  AccessGiven given;
  // kSwapped, kSavedOver without keepOld: the old file still has newName
  // (its removal failed, or, kSavedOver, it does not stand).
  bool oldNameLeft = false;
};

// Puts plan.newName in place of plan.finalName as the top of this file says.
Swap swapIntoPlace(const SwapPlan& plan);

}  // namespace qrv
