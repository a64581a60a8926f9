// Output that can never be mistaken for a good file before it is one: the
// bytes go into a new file of the program's own (the scratch file, under a
// name its caller gives, beside the final name), which is flushed to the
// disk, read back through the same open file and checked, and only then
// takes the final name. Nothing is ever written into a file that exists, so
// a link under the final name is replaced, its target never written. Nor is
// anything renamed that is not the file written: should another program
// remove or replace the scratch name meanwhile, the sealing stops and leaves
// that name alone.
//
// The calling sequence is one call, sealNewFile, which runs the words
// below in order and returns where it stopped (Sealed):
//   create    a leftover under the scratch name is removed (a killed run's),
//             then the scratch file is made exclusively, open, owner-only
//             while an access is to be given;
//   write     the source goes in, is flushed, read back against its check,
//             given its access, and closed (a second handle keeps its
//             number until the end);
//   commit    the scratch file takes the final name (rename, replace, or
//             exchange and the old file asked about, as SealOptions says),
//             and the final name is looked at after, links not followed:
//             it must be the file written, and an exchanged old file no
//             link, or the step is undone where it can be (kNewBecameLink,
//             kOldBecameLink);
//   rollback  on any stop after create, the scratch file is removed.
//
// The scratch file's states, and who removes it in each:
//   none       before create, and after a commit: nothing to remove. A
//              leftover that cannot be removed (kRemoveLeftover), or a name
//              that could not be made (kCreate), is not this run's: left.
//   open       from create through write and up to the commit: an
//              interruption removes it (interruption.h); a stop (kNoSpace,
//              kRemoveFinal, kWrite, kFlush, kReadBack, kCompare, kClose,
//              kWithdrawn, kRename) rolls it back; a kill leaves it to the
//              next sealing's create.
//   lost       its name no longer holds the file written (kNewFileLost):
//              whatever is there now is another program's, and stays; a
//              link there is no one's file, and goes (kNewBecameLink).
//   swapped    after an exchange the scratch name holds the old file: an
//              interruption or a kill leaves it, for the next create to
//              remove: a caller that exchanges has backed the old file up
//              first. The old file asked about and still
//              standing, the scratch name is removed (committed). Not
//              standing, the names are swapped back and the scratch file
//              removed (kOldChanged); should the swap back fail, both stay
//              as they are, the new file under the final name. A file that
//              took the final name after the exchange is never swapped
//              back (kFinalSavedOver).
#pragma once

#include <cstdint>
#include <string>

#include "io/access.h"

namespace qrv {

// Bytes written and read back at a time: a file of any size needs this
// much memory beside what its content is made from.
inline constexpr int32_t kReadBackWindowLength = 256 << 10;

// Where a sealed file's bytes come from, made and checked in two separate
// walks, so that the check also checks what made them.
struct ByteSource {
  int64_t length = 0;
  // Puts the next bytes into `into`, at most `capacity` (the whole window),
  // and returns how many; 0 only at its end.
  int32_t (*fill)(void* context, uint8_t* into, int32_t capacity) = nullptr;
  // Whether `n` bytes read back from file position `at` are the source's
  // own; called on every window, in order, without the bytes `fill` made.
  bool (*check)(void* context, const uint8_t* got, int64_t at, int32_t n) = nullptr;
  void* context = nullptr;
};

// Whether what the content was made from (the input) still stands as it
// was read: asked after the read-back, just before the rename (`last`), and
// with oldGoesFirst also before the old file under the final name goes.
// Without `ask`, it is taken to stand.
struct InputStillStands {
  bool (*ask)(void* context, bool last) = nullptr;
  void* context = nullptr;
};

// Whether the old file under the final name is still the one the caller
// knows (the one it backed up), asked just before it goes with the name it
// has then. Where the system swaps two names in one step (exchangeNames),
// the new file and the old one swap: the old one is asked under the new
// file's name, so that a file that another program put under the final
// name up to the swap is the one asked about; one that does not stand is
// swapped back, and the new file goes. Elsewhere the old one is asked under
// the final name, then renamed over: a change that lands between the two is
// lost with it. Either way a program that holds the old file open and
// writes into it after the ask is not seen. A swap, as any rename, moves
// the old file's change time: compare its identity, size, last write and
// bytes, never its change time.
struct OldStillStands {
  bool (*ask)(void* context, const char* oldName) = nullptr;
  void* context = nullptr;
};

struct SealOptions {
  // The file under the final name is removed as soon as the new file exists
  // and the folder has room for it, before anything is written, so that it
  // never stands beside a newer one it does not match; a failure after that
  // leaves none.
  bool oldGoesFirst = false;
  // Whether a file under the final name may be replaced; when not, one
  // there stops the rename and stays as it is.
  bool mayReplace = true;
  InputStillStands inputStillStands;
  // With `ask` set and replacing allowed: a file under the final name is
  // checked before it goes, as OldStillStands says; with nothing there the
  // new file takes the name only while it is free. Without `ask`, the
  // rename replaces whatever is there.
  OldStillStands oldStillStands = {};
  // The owner and permissions the new file is given on its open handle
  // before it takes the final name (giveAccessToOpenFile); while it is
  // written, only its owner may read it (createOwnerOnlyFile). Null, or one
  // not known: the system's default for a new file.
  const FileAccess* access = nullptr;
};

// The step a sealing stopped at, or kSealed.
enum class SealStep {
  kSealed,
  kRemoveLeftover,  // a leftover under the new file's name could not be removed
  kCreate,          // the new file could not be made
  kNoSpace,         // the folder's free space is known to be too small
  kRemoveFinal,     // the old file under the final name could not be removed
  kWrite,           // a write
  kFlush,
  kReadBack,     // the new file could not be read back
  kCompare,      // it was read back shorter, longer or other than written
  kClose,        // its close, after the read-back, reported an error
  kWithdrawn,    // the input no longer stands
  kNewFileLost,  // its name no longer holds it: another program removed or
                 // replaced it, and that name is left as it is
  kOldChanged,   // the old file under the final name no longer stands: it
                 // is there again and the new file is removed; should the
                 // swap back fail (`error`), the new file stays under the
                 // final name (kNew) and the old under the new file's name
  kRename,       // it could not take the final name
  // A link (looked at, never followed) was found after a step, and the step
  // undone where it could be: under the new file's name just before it took
  // the final name (then the link goes; over an old file, the link that took
  // the final name goes and leaves it kRemoved), or under the final name in
  // place of the old file (then it stays, and the new file goes).
  kNewBecameLink,
  kOldBecameLink,
  // After an exchange another file, no link, took the final name from the
  // new one (a save by a rename): it stays, never swapped back; the old
  // file goes from the new file's name while it stands, else stays there.
  kFinalSavedOver,
};

// What stands under the final name after a sealing.
enum class FinalName {
  kAsItWas,  // whatever was there before (a file, or nothing)
  kRemoved,  // the old file went first, and nothing took its place
  kNew,      // the new file, sealed
};

struct Sealed {
  SealStep step = SealStep::kSealed;
  int error = 0;           // the system's error number, 0 when none
  int64_t freeSpace = -1;  // kNoSpace: the bytes free in the folder
  int64_t needed = 0;      // kNoSpace: the content's length
  FinalName left = FinalName::kAsItWas;
  // With an access given (SealOptions::access): whether the system gave the
  // new file its owner, and its permissions.
  AccessGiven accessGiven = {};
};

// Writes `source` as the scratch file `newName`, checks it and commits it
// to `finalName` (both paths, in one folder). `window` is room of
// `windowLength` bytes for the writes and the read-back.
// REQUIRES: windowLength > 0; source.fill and source.check set; newName
// differs from finalName.
Sealed sealNewFile(const char* finalName, const char* newName, const ByteSource& source,
                   const SealOptions& options, uint8_t* window, int32_t windowLength);

}  // namespace qrv
