#include "io/sealed_file.h"

#include <algorithm>
#include <cstring>

#include "clean/filtered_image.h"
#include "io/whole_file.h"
#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

// The first position in [0, n) where the bytes read and the expected bytes
// differ, or n; `at` is the position of got[0] in the file, where the
// clean's own header, when it has one, replaces the expected bytes.
int32_t firstDifference(const uint8_t* got, const uint8_t* expected, int64_t at, int32_t n,
                        const uint8_t* header, bool skipHeaderCount) {
  const int32_t inHeader =
      at < kHeaderLength ? static_cast<int32_t>(std::min<int64_t>(n, kHeaderLength - at)) : 0;
  for (int32_t i = 0; i < inHeader; ++i) {
    const uint8_t want = header != nullptr ? header[at + i] : expected[i];
    if (got[i] != want && !(skipHeaderCount && isHeaderCountByte(at + i))) return i;
  }
  const auto rest = static_cast<size_t>(n - inHeader);
  if (std::memcmp(got + inHeader, expected + inHeader, rest) == 0) return n;
  return inHeader +
         static_cast<int32_t>(std::mismatch(got + inHeader, got + n, expected + inHeader).first -
                              (got + inHeader));
}

// Writes the filtered image a chunk at a time through `window`.
bool writeClean(FileHandle file, const CleanedImage& clean, uint8_t* window, int32_t windowLength) {
  int64_t written = 0;
  const bool all = emitFilteredImage(
      clean.image, clean.imageLength, clean.ranges, clean.rangeCount, clean.textWindow,
      clean.windowLength, window, windowLength, [&](uint8_t* chunk, int32_t n) {
        for (int64_t p = written; clean.header != nullptr && p < written + n &&
                                  p < std::min(clean.length, kHeaderLength);
             ++p) {
          chunk[p - written] = clean.header[p];
        }
        written += n;
        return writeToFile(file, chunk, n);
      });
  return all && written == clean.length;
}

Sealed writeAndCheck(const char* finalName, const CleanedImage& clean, uint8_t* window,
                     int32_t windowLength, int32_t& objectCount,
                     const std::function<bool()>& lastCheck) {
  if (!removeName(kNewFileName)) return Sealed::kCannotCreate;
  const FileHandle file = createNewFile(kNewFileName);
  if (!isOpen(file)) return Sealed::kCannotCreate;
  if (!writeClean(file, clean, window, windowLength) || !flushToDisk(file)) {
    closeFile(file);
    return Sealed::kCannotWrite;
  }
  const Comparison back = rewindFile(file)
                              ? compareFileWith(file, clean, window, windowLength, false)
                              : Comparison{Comparison::kCannotRead};
  if (!closeFile(file)) return Sealed::kCannotWrite;
  if (back.kind != Comparison::kSame) return Sealed::kNotReadBack;
  if (!lastCheck()) return Sealed::kWithdrawn;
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
    case FileKind::kInUse:
      return OutputTarget::kUnknown;
    case FileKind::kRegular:
      break;
  }
  return sameFile(output, identifyFile(kInputFileName)) ? OutputTarget::kIsTheInput
                                                        : OutputTarget::kOwnFile;
}

Sealed sealNewFile(const char* finalName, const CleanedImage& clean, uint8_t* window,
                   int32_t windowLength, int32_t& objectCount,
                   const std::function<bool()>& lastCheck) {
  ignoreFileSizeLimitSignal();
  removeNewFileOnInterruption(true);
  const Sealed sealed =
      writeAndCheck(finalName, clean, window, windowLength, objectCount, lastCheck);
  if (sealed != Sealed::kSealed) removeName(kNewFileName);
  removeNewFileOnInterruption(false);
  return sealed;
}

Comparison compareFileWith(FileHandle file, const CleanedImage& clean, uint8_t* window,
                           int32_t windowLength, bool skipHeaderCount) {
  Comparison result;
  TagPrefixCarry carry;
  KeptCursor kept;
  for (int64_t at = 0; at < clean.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, clean.length - at));
    const int64_t got = readFromFile(file, window, n);
    if (got < 0) return {Comparison::kCannotRead};
    int32_t checked = 0;
    int32_t differs = static_cast<int32_t>(got);
    visitKeptBytes(clean.image, clean.imageLength, clean.ranges, clean.rangeCount, kept, got,
                   [&](const uint8_t* piece, int32_t k) {
                     const int32_t d = firstDifference(window + checked, piece, at + checked, k,
                                                       clean.header, skipHeaderCount);
                     if (d < k) differs = checked + d;
                     checked += k;
                     return d == k;
                   });
    // Kept bytes that end early would leave some of the window unchecked.
    if (checked < got && differs == got) differs = checked;
    if (differs < got) return {Comparison::kDiffers, at + differs};
    if (got < n) return {Comparison::kShorter, at + got};
    result.objects += countObjectsInWindow(window, n, carry);
    at += n;
  }
  uint8_t past = 0;
  const int64_t more = readFromFile(file, &past, 1);
  if (more < 0) return {Comparison::kCannotRead};
  if (more > 0) return {Comparison::kLonger, clean.length};
  return result;
}

}  // namespace qrv
