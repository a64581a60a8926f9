/*
 * Loads the input into a heap buffer, decodes the count in its header, and checks, writes and
 * re-reads the output. Loading and read-back share readInto, so a file that yields fewer bytes
 * than requested is refused in both places. The output calls follow one order:
 * openFilteredDatabase must succeed before writeFilteredDatabase, which closes the stream so that
 * the read-back finds the bytes in the file.
 */
#include "run/database_files.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <limits>

#include "run/file_identity.h"

namespace qrv {
namespace {

// Requests `length` bytes of `name` into `buffer` with one read; true only
// when all of them arrived and the file closed cleanly.
bool readInto(const char* name, int64_t length, uint8_t* buffer) {
  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(length));
  // Hitting the end of the file early sets failbit as well as eofbit, so good() is false; a
  // request for exactly the file's length leaves it true.
  const bool complete = in.good() && in.gcount() == length;
  in.close();
  return complete && !in.fail();
}

}  // namespace

ByteBuffer allocateBytes(int64_t n) {
  // malloc(0) may return null, which callers would take for a lack of memory, so the request is at
  // least 1.
  return ByteBuffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n > 0 ? n : 1))));
}

bool growBytes(ByteBuffer& buffer, int64_t n) {
  if (n > std::numeric_limits<std::ptrdiff_t>::max()) return false;
  void* grown = std::realloc(buffer.get(), static_cast<size_t>(n > 0 ? n : 1));
  if (grown == nullptr) return false;
  // A successful realloc has already disposed of the old block, so the pointer is released, not
  // freed; reset alone would free it a second time.
  buffer.release();
  buffer.reset(static_cast<uint8_t*>(grown));
  return true;
}

LoadResult loadDatabaseImage(DatabaseImage& image) {
  if (identifyFile(kInputFileName).kind != FileKind::kRegular) return LoadResult::kCannotRead;
  int64_t length = 0;
  {
    std::ifstream measure(kInputFileName, std::ios::in | std::ios::binary);
    if (!measure) return LoadResult::kCannotRead;
    const std::streamoff start = measure.tellg();
    measure.seekg(0, std::ios::end);
    const std::streamoff end = measure.tellg();
    // tellg returns -1 on failure, hence the check on start as well as on the stream.
    if (!measure || start < 0 || end < start) return LoadResult::kCannotRead;
    length = end - start;
  }
  // The length is held in 32 bits; a larger file cannot be loaded whole.
  if (length > std::numeric_limits<int32_t>::max()) return LoadResult::kCannotRead;
  ByteBuffer bytes = allocateBytes(length);
  if (!bytes) return LoadResult::kOutOfMemory;
  if (!readInto(kInputFileName, length, bytes.get())) return LoadResult::kCannotRead;
  // The caller's image changes only once the whole file has arrived; each earlier return leaves it
  // as it was.
  image.bytes = std::move(bytes);
  image.length = static_cast<int32_t>(length);
  return LoadResult::kLoaded;
}

int32_t readHeaderObjectCount(const DatabaseImage& image) {
  uint32_t count = 0;
  // Starts at the most significant byte: for 2C 03 00 00 the count goes 0, 0, 3, then 3 * 256 + 44
  // = 812.
  for (int32_t i = 7; i >= 4; --i) {
    const uint32_t b = i < image.length ? image.bytes[i] : 0;
    count = count << 8 | b;
  }
  return static_cast<int32_t>(count);
}

OutputTarget checkOutputTarget() {
  const FileIdentity output = identifyFile(kOutputFileName);
  switch (output.kind) {
    case FileKind::kMissing:
      return OutputTarget::kWritable;
    case FileKind::kOther:
      return OutputTarget::kNotAFile;
    case FileKind::kUnknown:
      return OutputTarget::kUnknown;
    case FileKind::kRegular:
      break;
  }
  return sameFile(output, identifyFile(kInputFileName)) ? OutputTarget::kIsTheInput
                                                        : OutputTarget::kWritable;
}

bool openFilteredDatabase(std::ofstream& out) {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  out.open(kOutputFileName, std::ios::out | std::ios::binary | std::ios::trunc);
  return out.is_open();
}

bool writeFilteredDatabase(std::ofstream& out, const uint8_t* bytes, int32_t length) {
  out.write(reinterpret_cast<const char*>(bytes), length);
  out.close();
  // failbit from a failed write survives close, so this one check covers both.
  return !out.fail();
}

ReadBack readBackFilteredDatabase(const uint8_t* written, int32_t length, uint8_t* buffer) {
  if (!readInto(kOutputFileName, length, buffer)) return ReadBack::kCannotRead;
  return std::memcmp(buffer, written, static_cast<size_t>(length)) == 0 ? ReadBack::kMatches
                                                                        : ReadBack::kDiffers;
}

}  // namespace qrv
