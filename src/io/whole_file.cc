#include "io/whole_file.h"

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
    // Its times may not show a write that comes now: a save under way as it
    // was opened. Only then are its bytes summed, so that the end of the run
    // can tell; the two passes cost about a tenth of a run at 256 MB.
    image.checksummed = modifiedLately(identity);
    if (image.checksummed) image.checksum = checksumBytes(image.bytes, length);
  } else {
    image.read = allocateBytes(length);
    if (!image.read) return LoadResult::kOutOfMemory;
    if (readFromFile(file, image.read.get(), length) != length) return LoadResult::kCannotRead;
    image.bytes = image.read.get();
  }
  image.length = length;
  return LoadResult::kLoaded;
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
  if (image.checksummed && checksumBytes(image.bytes, image.length) != image.checksum) {
    return FileChange::kChanged;
  }
  return FileChange::kUnchanged;
}

}  // namespace qrv
