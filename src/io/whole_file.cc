#include "io/whole_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/hash64.h"
#include "io/mapping.h"
#include "io/reading.h"

namespace qrv {
namespace {

LoadResult readOpenFile(FileHandle file, WholeFile& image) {
  const FileIdentity identity = describeOpenFile(file);
  image.identity = identity;
  // The length is held in 32 bits; a larger file cannot be loaded whole.
  if (identity.kind != FileKind::kRegular || identity.size < 0 ||
      identity.size > std::numeric_limits<int32_t>::max()) {
    return LoadResult::kCannotRead;
  }
  const auto length = static_cast<int32_t>(identity.size);
  if (length > 0) {
    image.mapped = MappedBytes(mapFile(file, length), Unmap{length});
  }
  if (image.mapped) {
    image.bytes = image.mapped.get();
  } else {
    image.read = allocateBytes(length);
    if (!image.read) return LoadResult::kOutOfMemory;
    if (readFromFile(file, image.read.get(), length).got != length) return LoadResult::kCannotRead;
    image.bytes = image.read.get();
    // Its times may not show a write that comes now, in the same tick of the
    // file system's clock as the last one (a save under way as it was
    // opened), or may not show every write at all.
    image.readAgainToCheck = modifiedLately(identity) || !timesShowEveryWrite(file);
  }
  // A pass of its own, not folded into the census's: the hash is bound by
  // its multiplications, not by memory, so a shared pass costs the sum of
  // the two all the same, and every loaded file has its hash whoever then
  // reads it.
  image.hash = hash64(image.bytes, length);
  image.length = length;
  return LoadResult::kLoaded;
}

// Bytes of a file read back at a time to hash it.
constexpr int32_t kHashWindow = 64 << 10;

// Whether the file under `name` still has the hash of `image`. A file read
// into a buffer is hashed again from the file itself, as the buffer is the
// run's own copy; one that another program holds so that it cannot be
// opened (Windows) is taken as changed, as a writer that shuts readers out
// is writing it.
FileCheck hashStillHolds(const char* name, const WholeFile& image) {
  if (image.mapped) {
    const bool same = hash64(image.bytes, image.length) == image.hash;
    return {same ? FileChange::kUnchanged : FileChange::kChanged};
  }
  OpenFailure failure;
  const FileHandle file = openForReading(name, failure);
  if (!isOpen(file)) {
    if (failure.kind == FileKind::kInUse) return {FileChange::kChanged};
    if (failure.kind == FileKind::kMissing) return {FileChange::kReplaced};
    return {FileChange::kCannotCheck, failure.error};
  }
  Hash64Run run = startHash64();
  uint8_t window[kHashWindow];
  FileCheck check;
  for (int64_t at = 0; at < image.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kHashWindow, image.length - at));
    const FileRead got = readFromFile(file, window, n);
    if (got.failed) {
      check = {FileChange::kCannotCheck, got.error};
      break;
    }
    // Shorter than its size said a moment ago: cut while it was read.
    if (got.got < n) {
      check = {FileChange::kCutShort};
      break;
    }
    addToHash64(run, window, n);
    at += n;
  }
  closeFile(file);
  if (check.change == FileChange::kUnchanged && hash64Of(run) != image.hash) {
    check = {FileChange::kChanged};
  }
  return check;
}

}  // namespace

bool sameBytes(const WholeFile& a, const WholeFile& b) {
  return a.length == b.length &&
         (a.length == 0 || std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0);
}

LoadResult loadWholeFile(const char* name, WholeFile& image) {
  OpenFailure failure;
  const FileHandle file = openForReadingAlone(name, failure, &image.writerCheck);
  if (!isOpen(file)) {
    return failure.kind == FileKind::kInUse ? LoadResult::kInUse : LoadResult::kCannotRead;
  }
  const LoadResult result = readOpenFile(file, image);
  if (result == LoadResult::kLoaded && image.mapped) {
    image.held = HeldFile(new FileHandle(file));
  } else {
    closeFile(file);
  }
  return result;
}

FileCheck checkFileUnchanged(const char* name, const WholeFile& image, CheckDepth depth) {
  const FileIdentity& before = image.identity;
  // The name first: a file replaced under it changes too, as it loses its
  // name, and "replaced" is what happened. A look that fails is no answer
  // either way, and is said as such.
  const FileIdentity named = identifyFile(name);
  if (named.kind == FileKind::kUnknown) return {FileChange::kCannotCheck, named.error};
  if (!sameFile(before, named)) return {FileChange::kReplaced};
  const FileIdentity now = image.held ? describeOpenFile(*image.held) : named;
  if (now.kind == FileKind::kUnknown) return {FileChange::kCannotCheck, now.error};
  if (now.size < before.size) return {FileChange::kCutShort};
  if (!sameFileUnchanged(before, now)) return {FileChange::kChanged};
  if (depth == CheckDepth::kTimes || (!image.mapped && !image.readAgainToCheck)) return {};
  return hashStillHolds(name, image);
}

}  // namespace qrv
