#include "io/sealed_file.h"

#include <algorithm>

#include "io/access.h"
#include "io/file_error.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/folders.h"
#include "io/interruption.h"
#include "io/name_changes.h"
#include "io/new_file.h"
#include "io/reading.h"

namespace qrv {
namespace {

Sealed stoppedAt(SealStep step, const FileResult& cause) { return {step, cause.error}; }

bool stillStands(const SealOptions& options, bool last) {
  const InputStillStands& input = options.inputStillStands;
  return input.ask == nullptr || input.ask(input.context, last);
}

Sealed writeAll(FileHandle file, const ByteSource& source, uint8_t* window, int32_t windowLength) {
  for (int64_t written = 0; written < source.length;) {
    const int32_t n = source.fill(source.context, window, windowLength);
    // A source that ends early or runs long is a fault of its maker: never
    // sealed.
    if (n <= 0 || n > windowLength || written + n > source.length) return {SealStep::kWrite};
    if (const FileResult put = writeToFile(file, window, n); !put.ok()) {
      return stoppedAt(SealStep::kWrite, put);
    }
    written += n;
  }
  if (const FileResult flushed = flushToDisk(file); !flushed.ok()) {
    return stoppedAt(SealStep::kFlush, flushed);
  }
  return {};
}

Sealed readBack(FileHandle file, const ByteSource& source, uint8_t* window, int32_t windowLength) {
  if (const FileResult rewound = rewindFile(file); !rewound.ok()) {
    return stoppedAt(SealStep::kReadBack, rewound);
  }
  for (int64_t at = 0; at < source.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, source.length - at));
    const FileRead got = readFromFile(file, window, n);
    if (got.failed) return {SealStep::kReadBack, got.error};
    if (got.got < n || !source.check(source.context, window, at, n)) return {SealStep::kCompare};
    at += n;
  }
  uint8_t past = 0;
  const FileRead more = readFromFile(file, &past, 1);
  if (more.failed) return {SealStep::kReadBack, more.error};
  if (more.got > 0) return {SealStep::kCompare};
  return {};
}

// The bytes the final name's folder has free, with the old final file's
// own when it goes before anything is written; -1 when unknown.
int64_t roomFor(const char* finalName, const SealOptions& options) {
  const int64_t free = freeSpaceInFolderOf(finalName);
  if (free < 0 || !options.oldGoesFirst) return free;
  const FileIdentity old = identifyFile(finalName);
  return old.kind == FileKind::kRegular ? free + old.size : free;
}

// Everything up to the close of the new file; `sealed.left` says what the
// final name holds by then.
Sealed writeAndCheck(const char* finalName, FileHandle file, const ByteSource& source,
                     const SealOptions& options, uint8_t* window, int32_t windowLength) {
  const int64_t room = roomFor(finalName, options);
  if (room >= 0 && room < source.length) return {SealStep::kNoSpace, 0, room, source.length};
  if (options.oldGoesFirst) {
    if (!stillStands(options, false)) return {SealStep::kWithdrawn};
    if (const FileResult removed = removeName(finalName); !removed.ok()) {
      return stoppedAt(SealStep::kRemoveFinal, removed);
    }
  }
  Sealed sealed = writeAll(file, source, window, windowLength);
  if (sealed.step == SealStep::kSealed) sealed = readBack(file, source, window, windowLength);
  if (options.oldGoesFirst) sealed.left = FinalName::kRemoved;
  return sealed;
}

// True while `newName` is still the file written, as it was when closed:
// not another one under that name, nor a link.
bool stillNamesWritten(const std::string& newName, const FileIdentity& written) {
  const FileIdentity now = identifyName(newName.c_str());
  return now.kind == FileKind::kRegular && sameFile(now, written) && now.size == written.size;
}

Sealed renamed(Sealed sealed, const FileResult& named) {
  if (named.ok()) {
    sealed.left = FinalName::kNew;
    return sealed;
  }
  sealed.step = SealStep::kRename;
  sealed.error = named.error;
  return sealed;
}

// True while the final name holds the file written, not a link to it: the
// new file's name swapped for a link just before the step would have put
// that link under the final name.
bool finalHoldsWritten(const char* finalName, const FileIdentity& written) {
  const FileIdentity now = identifyName(finalName);
  return now.kind == FileKind::kRegular && sameFile(now, written);
}

// What the new file's name holds after a step was undone: another
// program's. A link there is no one's file and goes; anything else stays.
Sealed newNameLost(const std::string& newName, Sealed sealed) {
  sealed.step = isLink(newName.c_str()) ? SealStep::kNewBecameLink : SealStep::kNewFileLost;
  if (sealed.step == SealStep::kNewBecameLink) removeName(newName.c_str());
  return sealed;
}

// A name given (a rename onto a free name, or over one), checked after:
// what took it must be the file written. Onto a free name the step is
// undone; over an old file it cannot be, and a link left there goes.
Sealed checkNamed(const char* finalName, const std::string& newName, const FileIdentity& written,
                  bool ontoFree, Sealed sealed) {
  if (finalHoldsWritten(finalName, written)) return renamed(sealed, {});
  if (ontoFree) {
    if (giveNewName(finalName, newName.c_str()).ok()) return newNameLost(newName, sealed);
  } else if (isLink(finalName) && removeName(finalName).ok()) {
    sealed.step = SealStep::kNewBecameLink;
    sealed.left = FinalName::kRemoved;
    return sealed;
  }
  // Another program's file stands under the final name now.
  sealed.step = SealStep::kNewFileLost;
  sealed.left = ontoFree ? FinalName::kAsItWas : FinalName::kRemoved;
  return sealed;
}

// The old file, swapped out to `newName`, asked about there: removed when it
// still stands, else swapped back and the new file removed. First both
// names are looked at, links not followed: the final name must hold the
// file written and the new file's name no link, or the exchange is undone.
Sealed askSwappedOut(const std::string& newName, const char* finalName, const OldStillStands& old,
                     const FileIdentity& written, Sealed sealed) {
  // From here the new file's name holds the old file: an interruption
  // leaves it, never removes it.
  removeNewFileOnInterruption(nullptr);
  const bool newIsWritten = finalHoldsWritten(finalName, written);
  const bool oldIsLink = newIsWritten && isLink(newName.c_str());
  const bool stands =
      !oldIsLink && (newIsWritten || !isLink(finalName)) && old.ask(old.context, newName.c_str());
  // Anything but a link that holds the final name once the old file was
  // asked about (which reads it whole) took it after the exchange gave it
  // the new file: a save, which a swap back would take from its owner. A
  // link put there meanwhile is swapped back as one found before.
  const bool stillWritten = finalHoldsWritten(finalName, written);
  if (!stillWritten && !isLink(finalName)) {
    if (stands) removeName(newName.c_str());
    sealed.step = SealStep::kFinalSavedOver;
    return sealed;
  }
  if (stands && stillWritten) {
    // One that cannot be removed is a leftover the next sealing removes.
    removeName(newName.c_str());
    sealed.left = FinalName::kNew;
    return sealed;
  }
  if (const FileResult back = exchangeNames(newName.c_str(), finalName); !back.ok()) {
    sealed.step = newIsWritten ? SealStep::kOldChanged : SealStep::kNewFileLost;
    sealed.error = back.error;
    sealed.left = FinalName::kNew;
    return sealed;
  }
  if (!newIsWritten || !stillWritten) return newNameLost(newName, sealed);
  // Only the file written goes: what the swap back brought is another's.
  if (finalHoldsWritten(newName.c_str(), written)) removeName(newName.c_str());
  sealed.step = oldIsLink ? SealStep::kOldBecameLink : SealStep::kOldChanged;
  return sealed;
}

// The commit: the new file, sealed, takes the final name, as SealOptions
// says, and is looked at under it after, links not followed.
Sealed commit(const char* finalName, const std::string& newName, const SealOptions& options,
              const FileIdentity& written, Sealed sealed) {
  const OldStillStands& old = options.oldStillStands;
  if (!options.mayReplace ||
      (old.ask != nullptr && identifyName(finalName).kind == FileKind::kMissing)) {
    const FileResult given = giveNewName(newName.c_str(), finalName);
    if (given.ok()) return checkNamed(finalName, newName, written, true, sealed);
    // A file that took the name meanwhile is checked as any old one.
    if (!options.mayReplace || !nameTaken(given.error)) return renamed(sealed, given);
  }
  if (old.ask == nullptr) {
    const FileResult replaced = replaceName(newName.c_str(), finalName);
    if (!replaced.ok()) return renamed(sealed, replaced);
    return checkNamed(finalName, newName, written, false, sealed);
  }
  // The old file a caller knows is a file of its own: a link put in its
  // place is never taken for it.
  if (isLink(finalName)) {
    removeName(newName.c_str());
    sealed.step = SealStep::kOldBecameLink;
    return sealed;
  }
  const FileResult exchanged = exchangeNames(newName.c_str(), finalName);
  if (exchanged.ok()) return askSwappedOut(newName, finalName, old, written, sealed);
  if (!exchangeUnsupported(exchanged.error)) return renamed(sealed, exchanged);
  if (!old.ask(old.context, finalName)) {
    removeName(newName.c_str());
    sealed.step = SealStep::kOldChanged;
    return sealed;
  }
  const FileResult replaced = replaceName(newName.c_str(), finalName);
  if (!replaced.ok()) return renamed(sealed, replaced);
  return checkNamed(finalName, newName, written, false, sealed);
}

// After the close: the input asked once more, the new file's name looked
// at, and the final name taken.
Sealed nameSealedFile(const char* finalName, const std::string& newName, const SealOptions& options,
                      const FileIdentity& written, Sealed sealed) {
  if (!stillStands(options, true)) {
    sealed.step = SealStep::kWithdrawn;
    return sealed;
  }
  // Looked at last, just before the rename: a name that another program
  // changes between the two is beyond any check by name.
  if (!stillNamesWritten(newName, written)) {
    sealed.step = SealStep::kNewFileLost;
    return sealed;
  }
  return commit(finalName, newName, options, written, sealed);
}

Sealed createAndSeal(const char* finalName, const std::string& newName, const ByteSource& source,
                     const SealOptions& options, uint8_t* window, int32_t windowLength) {
  // A removal can fail where there is nothing to remove (a read-only disk
  // says so before it looks): only a name that stands is in the way.
  if (const FileResult removed = removeName(newName.c_str());
      !removed.ok() && identifyName(newName.c_str()).kind != FileKind::kMissing) {
    return stoppedAt(SealStep::kRemoveLeftover, removed);
  }
  const bool accessGiven = options.access != nullptr && options.access->known;
  const NewFile created =
      accessGiven ? createOwnerOnlyFile(newName.c_str()) : createNewFile(newName.c_str());
  if (!isOpen(created.file)) return stoppedAt(SealStep::kCreate, created.result);
  const FileHandle file = created.file;
  Sealed sealed = writeAndCheck(finalName, file, source, options, window, windowLength);
  if (sealed.step == SealStep::kSealed && accessGiven) {
    sealed.accessGiven = giveAccessToOpenFile(file, *options.access);
  }
  const FileIdentity written = describeOpenFile(file);
  // Held open until the rename, so that the system cannot number another
  // file as this one should its name be removed after the close.
  const FileHandle held = sealed.step == SealStep::kSealed ? duplicateHandle(file) : FileHandle{};
  // A close that fails keeps what the steps before it left of the final
  // name: an old file that went first is gone whatever the close says.
  if (const FileResult closed = closeFile(file); !closed.ok() && sealed.step == SealStep::kSealed) {
    sealed.step = SealStep::kClose;
    sealed.error = closed.error;
  }
  if (sealed.step == SealStep::kSealed) {
    sealed = nameSealedFile(finalName, newName, options, written, sealed);
  }
  if (isOpen(held)) closeFile(held);
  return sealed;
}

}  // namespace

Sealed sealNewFile(const char* finalName, const char* newName, const ByteSource& source,
                   const SealOptions& options, uint8_t* window, int32_t windowLength) {
  ignoreFileSizeLimitSignal();
  const std::string scratch(newName);
  removeNewFileOnInterruption(scratch.c_str());
  const Sealed sealed = createAndSeal(finalName, scratch, source, options, window, windowLength);
  // The rollback. A leftover that cannot be removed is not this run's: it
  // stays; so does a name that no longer holds the new file, and the new
  // file's name once the old file was swapped there (kOldChanged removed
  // the new file itself; kFinalSavedOver removed the old one if it stood).
  if (sealed.step != SealStep::kSealed && sealed.step != SealStep::kRemoveLeftover &&
      sealed.step != SealStep::kCreate && sealed.step != SealStep::kNewFileLost &&
      sealed.step != SealStep::kNewBecameLink && sealed.step != SealStep::kOldChanged &&
      sealed.step != SealStep::kOldBecameLink && sealed.step != SealStep::kFinalSavedOver) {
    removeName(scratch.c_str());
  }
  removeNewFileOnInterruption(nullptr);
  return sealed;
}

}  // namespace qrv
