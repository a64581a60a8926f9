/*
 * Measures a named file, reads it whole into a new buffer and hands that buffer over only on
 * success. loadDatabaseImage is the same load with the fixed input name, and readFileInto also
 * serves the read-back of the output.
 */
#include "run/input_file.h"

#include <fstream>
#include <limits>

#include "run/file_identity.h"

namespace qrv {

bool readFileInto(const char* name, int64_t length, uint8_t* buffer) {
  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(length));
  // Checking gcount alone would not notice a stream error, and good() is false as soon as the read
  // falls short.
  const bool complete = in.good() && in.gcount() == length;
  in.close();
  return complete && !in.fail();
}

LoadResult loadDatabaseFile(const char* name, DatabaseImage& image) {
  if (identifyFile(name).kind != FileKind::kRegular) return LoadResult::kCannotRead;
  int64_t length = 0;
  {
    std::ifstream measure(name, std::ios::in | std::ios::binary);
    if (!measure) return LoadResult::kCannotRead;
    const std::streamoff start = measure.tellg();
    measure.seekg(0, std::ios::end);
    const std::streamoff end = measure.tellg();
    // The file is opened again for reading, so it may change after this measurement: if it shrank,
    // readFileInto fails; if it grew, only the measured length is loaded.
    if (!measure || start < 0 || end < start) return LoadResult::kCannotRead;
    length = end - start;
  }
  // The length is held in 32 bits; a larger file cannot be loaded whole.
  if (length > std::numeric_limits<int32_t>::max()) return LoadResult::kCannotRead;
  ByteBuffer bytes = allocateBytes(length);
  if (!bytes) return LoadResult::kOutOfMemory;
  if (!readFileInto(name, length, bytes.get())) return LoadResult::kCannotRead;
  image.bytes = std::move(bytes);
  image.length = static_cast<int32_t>(length);
  return LoadResult::kLoaded;
}

LoadResult loadDatabaseImage(DatabaseImage& image) {
  return loadDatabaseFile(kInputFileName, image);
}

}  // namespace qrv
