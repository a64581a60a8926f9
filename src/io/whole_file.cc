#include "io/whole_file.h"

#include <limits>

namespace qrv {
namespace {

LoadResult readOpenFile(FileHandle file, DatabaseImage& image, FileIdentity& identity) {
  identity = describeOpenFile(file);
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
  image.length = length;
  return LoadResult::kLoaded;
}

}  // namespace

LoadResult loadDatabaseFile(const char* name, DatabaseImage& image, FileIdentity& identity) {
  FileKind failure = FileKind::kMissing;
  const FileHandle file = openForReading(name, failure);
  if (!isOpen(file)) return LoadResult::kCannotRead;
  const LoadResult result = readOpenFile(file, image, identity);
  closeFile(file);
  return result;
}

}  // namespace qrv
