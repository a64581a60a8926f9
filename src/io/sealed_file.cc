#include "io/sealed_file.h"

#include <algorithm>
#include <cstring>

#include "io/whole_file.h"
#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

// The first position in [0, n) where the window and the expected bytes at
// `start` differ, or n.
int32_t firstDifference(const uint8_t* window, const uint8_t* expected, int64_t start, int32_t n,
                        bool skipHeaderCount) {
  if (std::memcmp(window, expected + start, static_cast<size_t>(n)) == 0) return n;
  for (int32_t i = 0; i < n; ++i) {
    if (window[i] != expected[start + i] && !(skipHeaderCount && isHeaderCountByte(start + i))) {
      return i;
    }
  }
  return n;
}

Sealed writeAndCheck(const char* finalName, const uint8_t* bytes, int32_t length, uint8_t* window,
                     int32_t windowLength, int32_t& objectCount) {
  if (!removeName(kNewFileName)) return Sealed::kCannotCreate;
  const FileHandle file = createNewFile(kNewFileName);
  if (!isOpen(file)) return Sealed::kCannotCreate;
  if (!writeToFile(file, bytes, length) || !flushToDisk(file)) {
    closeFile(file);
    return Sealed::kCannotWrite;
  }
  const Comparison back = rewindFile(file)
                              ? compareFileWith(file, bytes, length, window, windowLength, false)
                              : Comparison{Comparison::kCannotRead};
  if (!closeFile(file)) return Sealed::kCannotWrite;
  if (back.kind != Comparison::kSame) return Sealed::kNotReadBack;
  if (!replaceName(kNewFileName, finalName)) return Sealed::kCannotRename;
  objectCount = back.objects;
  return Sealed::kSealed;
}

}  // namespace

OutputTarget checkOutputTarget() {
  const FileIdentity output = identifyFile(kOutputFileName);
  switch (output.kind) {
    case FileKind::kMissing:
      return OutputTarget::kMissing;
    case FileKind::kOther:
      return OutputTarget::kNotAFile;
    case FileKind::kUnknown:
      return OutputTarget::kUnknown;
    case FileKind::kRegular:
      break;
  }
  return sameFile(output, identifyFile(kInputFileName)) ? OutputTarget::kIsTheInput
                                                        : OutputTarget::kOwnFile;
}

Sealed sealNewFile(const char* finalName, const uint8_t* bytes, int32_t length, uint8_t* window,
                   int32_t windowLength, int32_t& objectCount) {
  ignoreFileSizeLimitSignal();
  removeNewFileOnInterruption(true);
  const Sealed sealed = writeAndCheck(finalName, bytes, length, window, windowLength, objectCount);
  if (sealed != Sealed::kSealed) removeName(kNewFileName);
  removeNewFileOnInterruption(false);
  return sealed;
}

Comparison compareFileWith(FileHandle file, const uint8_t* expected, int32_t length,
                           uint8_t* window, int32_t windowLength, bool skipHeaderCount) {
  Comparison result;
  TagPrefixCarry carry;
  for (int64_t at = 0; at < length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, length - at));
    const int64_t got = readFromFile(file, window, n);
    if (got < 0) return {Comparison::kCannotRead};
    const int32_t differs =
        firstDifference(window, expected, at, static_cast<int32_t>(got), skipHeaderCount);
    if (differs < got) return {Comparison::kDiffers, at + differs};
    if (got < n) return {Comparison::kShorter, at + got};
    result.objects += countObjectsInWindow(window, n, carry);
    at += n;
  }
  uint8_t past = 0;
  const int64_t more = readFromFile(file, &past, 1);
  if (more < 0) return {Comparison::kCannotRead};
  if (more > 0) return {Comparison::kLonger, length};
  return result;
}

}  // namespace qrv
