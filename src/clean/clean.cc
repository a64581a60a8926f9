#include "clean/clean.h"

#include <cstring>

#include "clean/judge.h"
#include "scan/type_tag.h"

namespace qrv {

CleanedImage cleanImage(const uint8_t* bytes, int32_t length, CleanMemory& memory) {
  judgeRecords(bytes, length, memory.characters, memory.ships, memory.keptKeys.get());
  CleanedImage clean;
  clean.image = bytes;
  clean.imageLength = length;
  clean.ranges = memory.ranges.get();
  clean.rangeCount =
      collectRemovedRanges(length, memory.characters, memory.ships, memory.ranges.get());
  clean.length = static_cast<int32_t>(length - removedByteCount(clean.ranges, clean.rangeCount));
  clean.textWindow = memory.textWindow.get();
  clean.windowLength = memory.windowLength;
  return clean;
}

int32_t countCleanObjects(const CleanedImage& clean) {
  KeptCursor kept;
  TagPrefixCarry carry;
  int32_t objects = 0;
  visitKeptBytes(clean.image, clean.imageLength, clean.ranges, clean.rangeCount, kept, clean.length,
                 [&](const uint8_t* piece, int32_t n) {
                   objects += countObjectsInWindow(piece, n, carry);
                   return true;
                 });
  return objects;
}

int32_t copyCleanStart(const CleanedImage& clean, uint8_t* out, int32_t n) {
  KeptCursor kept;
  int32_t copied = 0;
  visitKeptBytes(clean.image, clean.imageLength, clean.ranges, clean.rangeCount, kept, n,
                 [&](const uint8_t* piece, int32_t k) {
                   std::memcpy(out + copied, piece, static_cast<size_t>(k));
                   copied += k;
                   return true;
                 });
  return copied;
}

}  // namespace qrv
