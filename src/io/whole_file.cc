#include "io/whole_file.h"

#include <algorithm>
#include <limits>

#include "io/checksum.h"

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
    if (readFromFile(file, image.read.get(), length) != length) return LoadResult::kCannotRead;
    image.bytes = image.read.get();
  }
  // Its times may not show a write that comes now, in the same tick of the
  // file system's clock as the last one: a save under way as it was opened.
  // Only then are its bytes summed, so that the end of the run can tell; a
  // pass over a mapped 256 MB costs about a tenth of a run, and a file read
  // into the buffer is read once more at each check.
  image.checksummed = modifiedLately(identity);
  if (image.checksummed) image.checksum = checksumBytes(image.bytes, length);
  image.length = length;
  return LoadResult::kLoaded;
}

// Bytes of a file read back at a time to sum it; a whole number of checksum
// blocks.
constexpr int32_t kSumWindow = 64 << 10;
static_assert(kSumWindow % kChecksumBlock == 0);

// Whether the file under `name` still has the checksum of `image`. A file
// read into a buffer has its bytes summed again from the file itself, as the
// buffer is the run's own copy; one that cannot be read now is taken as
// changed, as a writer that shuts readers out is writing it.
bool sumStillHolds(const char* name, const WholeFile& image) {
  if (image.mapped) return checksumBytes(image.bytes, image.length) == image.checksum;
  FileKind failure = FileKind::kMissing;
  const FileHandle file = openForReading(name, failure);
  if (!isOpen(file)) return false;
  ChecksumRun run;
  uint8_t window[kSumWindow];
  bool read = true;
  for (int64_t at = 0; read && at < image.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kSumWindow, image.length - at));
    read = readFromFile(file, window, n) == n;
    if (read) addToChecksum(run, window, n);
    at += n;
  }
  closeFile(file);
  return read && checksumOf(run) == image.checksum;
}

}  // namespace

LoadResult loadWholeFile(const char* name, WholeFile& image) {
  FileKind failure = FileKind::kMissing;
  const FileHandle file = openForReadingAlone(name, failure);
  if (!isOpen(file)) {
    return failure == FileKind::kInUse ? LoadResult::kInUse : LoadResult::kCannotRead;
  }
  const LoadResult result = readOpenFile(file, image);
  if (result == LoadResult::kLoaded && image.mapped) {
    image.held = HeldFile(new FileHandle(file));
  } else {
    closeFile(file);
  }
  return result;
}

FileChange checkFileUnchanged(const char* name, const WholeFile& image) {
  const FileIdentity& before = image.identity;
  // The name first: a file replaced under it changes too, as it loses its
  // name, and "replaced" is what happened.
  const FileIdentity named = identifyFile(name);
  if (!sameFile(before, named)) return FileChange::kReplaced;
  const FileIdentity now = image.held ? describeOpenFile(*image.held) : named;
  if (now.size < before.size) return FileChange::kCutShort;
  if (!sameFileUnchanged(before, now)) return FileChange::kChanged;
  if (image.checksummed && !sumStillHolds(name, image)) return FileChange::kChanged;
  return FileChange::kUnchanged;
}

}  // namespace qrv
