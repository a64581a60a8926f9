#include "io/sealed_file.h"

#include <algorithm>

#include "io/file.h"

namespace qrv {
namespace {

Sealed failedAt(SealStep step) { return {step, lastFileError()}; }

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
    if (!writeToFile(file, window, n)) return failedAt(SealStep::kWrite);
    written += n;
  }
  if (!flushToDisk(file)) return failedAt(SealStep::kFlush);
  return {};
}

Sealed readBack(FileHandle file, const ByteSource& source, uint8_t* window, int32_t windowLength) {
  if (!rewindFile(file)) return failedAt(SealStep::kReadBack);
  for (int64_t at = 0; at < source.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, source.length - at));
    const int64_t got = readFromFile(file, window, n);
    if (got < 0) return failedAt(SealStep::kReadBack);
    if (got < n || !source.check(source.context, window, at, n)) return {SealStep::kCompare};
    at += n;
  }
  uint8_t past = 0;
  const int64_t more = readFromFile(file, &past, 1);
  if (more < 0) return failedAt(SealStep::kReadBack);
  if (more > 0) return {SealStep::kCompare};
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
    if (!removeName(finalName)) return failedAt(SealStep::kRemoveFinal);
  }
  Sealed sealed = writeAll(file, source, window, windowLength);
  if (sealed.step == SealStep::kSealed) sealed = readBack(file, source, window, windowLength);
  if (options.oldGoesFirst) sealed.left = FinalName::kRemoved;
  return sealed;
}

Sealed makeAndSeal(const char* finalName, const std::string& newName, const ByteSource& source,
                   const SealOptions& options, uint8_t* window, int32_t windowLength) {
  if (!removeName(newName.c_str())) return failedAt(SealStep::kRemoveLeftover);
  const FileHandle file = createNewFile(newName.c_str());
  if (!isOpen(file)) return failedAt(SealStep::kCreate);
  Sealed sealed = writeAndCheck(finalName, file, source, options, window, windowLength);
  // A close that fails keeps what the steps before it left of the final
  // name: an old file that went first is gone whatever the close says.
  if (!closeFile(file) && sealed.step == SealStep::kSealed) {
    const FinalName left = sealed.left;
    sealed = failedAt(SealStep::kClose);
    sealed.left = left;
  }
  if (sealed.step != SealStep::kSealed) return sealed;
  if (!stillStands(options, true)) {
    sealed.step = SealStep::kWithdrawn;
    return sealed;
  }
  const bool named = options.mayReplace ? replaceName(newName.c_str(), finalName)
                                        : giveNewName(newName.c_str(), finalName);
  if (!named) {
    const FinalName left = sealed.left;
    sealed = failedAt(SealStep::kRename);
    sealed.left = left;
    return sealed;
  }
  sealed.left = FinalName::kNew;
  return sealed;
}

}  // namespace

std::string newFileNameFor(const char* finalName) { return std::string(finalName) + ".tmp"; }

Sealed sealNewFile(const char* finalName, const ByteSource& source, const SealOptions& options,
                   uint8_t* window, int32_t windowLength) {
  ignoreFileSizeLimitSignal();
  const std::string newName = newFileNameFor(finalName);
  removeNewFileOnInterruption(newName.c_str());
  const Sealed sealed = makeAndSeal(finalName, newName, source, options, window, windowLength);
  // A leftover that cannot be removed is not this run's: it stays.
  if (sealed.step != SealStep::kSealed && sealed.step != SealStep::kRemoveLeftover &&
      sealed.step != SealStep::kCreate) {
    removeName(newName.c_str());
  }
  removeNewFileOnInterruption(nullptr);
  return sealed;
}

}  // namespace qrv
