#include "io/sealed_file.h"

#include <algorithm>

#include "io/file.h"

namespace qrv {
namespace {

Sealed failedAt(SealStep step) { return {step, lastFileError()}; }

// A content that asks nothing still stands.
bool stillStands(const SealedContent& content) { return !content.stillTrue || content.stillTrue(); }

Sealed writeAll(FileHandle file, const SealedContent& content, uint8_t* window,
                int32_t windowLength) {
  for (int64_t written = 0; written < content.length;) {
    const int32_t n = content.next(window, windowLength);
    // A content that ends early or runs long is a fault of its maker: never
    // sealed.
    if (n <= 0 || n > windowLength || written + n > content.length) return {SealStep::kWrite};
    if (!writeToFile(file, window, n)) return failedAt(SealStep::kWrite);
    written += n;
  }
  if (!flushToDisk(file)) return failedAt(SealStep::kFlush);
  return {};
}

Sealed readBack(FileHandle file, const SealedContent& content, uint8_t* window,
                int32_t windowLength) {
  if (!rewindFile(file)) return failedAt(SealStep::kReadBack);
  for (int64_t at = 0; at < content.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, content.length - at));
    const int64_t got = readFromFile(file, window, n);
    if (got < 0) return failedAt(SealStep::kReadBack);
    if (got < n || !content.check(window, at, n)) return {SealStep::kCompare};
    at += n;
  }
  uint8_t past = 0;
  const int64_t more = readFromFile(file, &past, 1);
  if (more < 0) return failedAt(SealStep::kReadBack);
  if (more > 0) return {SealStep::kCompare};
  return {};
}

// The bytes the folder has free, with the old final file's own, which go
// before anything is written; -1 when unknown.
int64_t roomFor(const char* finalName, const SealedContent& content) {
  const int64_t free = freeSpaceInFolder();
  if (free < 0 || !content.finalGoesFirst) return free;
  const FileIdentity old = identifyFile(finalName);
  return old.kind == FileKind::kRegular ? free + old.size : free;
}

Sealed writeAndCheck(const char* finalName, const std::string& newName,
                     const SealedContent& content, uint8_t* window, int32_t windowLength) {
  if (!removeName(newName.c_str())) return failedAt(SealStep::kRemoveLeftover);
  const FileHandle file = createNewFile(newName.c_str());
  if (!isOpen(file)) return failedAt(SealStep::kCreate);
  Sealed sealed;
  const int64_t room = roomFor(finalName, content);
  if (room >= 0 && room < content.length) {
    sealed = {SealStep::kNoSpace, 0, room, content.length};
  } else if (content.finalGoesFirst && !stillStands(content)) {
    sealed = {SealStep::kWithdrawn};
  } else if (content.finalGoesFirst && !removeName(finalName)) {
    sealed = failedAt(SealStep::kRemoveFinal);
  } else {
    sealed = writeAll(file, content, window, windowLength);
    if (sealed.step == SealStep::kSealed) sealed = readBack(file, content, window, windowLength);
  }
  sealed.finalRemoved = content.finalGoesFirst && sealed.step != SealStep::kNoSpace &&
                        sealed.step != SealStep::kWithdrawn &&
                        sealed.step != SealStep::kRemoveFinal;
  if (!closeFile(file) && sealed.step == SealStep::kSealed) sealed = failedAt(SealStep::kWrite);
  if (sealed.step != SealStep::kSealed) return sealed;
  if (!stillStands(content)) {
    Sealed withdrawn{SealStep::kWithdrawn};
    withdrawn.finalRemoved = sealed.finalRemoved;
    return withdrawn;
  }
  if (!replaceName(newName.c_str(), finalName)) {
    Sealed failed = failedAt(SealStep::kRename);
    failed.finalRemoved = sealed.finalRemoved;
    return failed;
  }
  return sealed;
}

}  // namespace

std::string newFileNameFor(const char* finalName) { return std::string(finalName) + ".tmp"; }

Sealed sealNewFile(const char* finalName, const SealedContent& content, uint8_t* window,
                   int32_t windowLength) {
  ignoreFileSizeLimitSignal();
  const std::string newName = newFileNameFor(finalName);
  removeNewFileOnInterruption(newName.c_str());
  Sealed sealed = writeAndCheck(finalName, newName, content, window, windowLength);
  // A leftover that cannot be removed is not this run's: it stays.
  if (sealed.step != SealStep::kSealed && sealed.step != SealStep::kRemoveLeftover &&
      sealed.step != SealStep::kCreate) {
    removeName(newName.c_str());
  }
  removeNewFileOnInterruption(nullptr);
  return sealed;
}

}  // namespace qrv
