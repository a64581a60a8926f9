/*
 * Turns a judged image into a description of what stays, and reads that description back as a
 * stream of kept pieces. The filtered bytes are not produced here: the result only borrows the
 * input and the clean's memory, so both must outlive it.
 */
#include "clean/clean.h"

#include <cstring>

#include "clean/judge.h"
#include "scan/type_tag.h"

namespace qrv {

CleanedImage cleanImage(const uint8_t* bytes, int32_t length, CleanMemory& memory) {
  judgeRecords(bytes, length, memory.characters, memory.ships, memory.keptKeys.get(),
               memory.keyBuckets.get());
  CleanedImage clean;
  clean.kept.image = bytes;
  clean.kept.imageLength = length;
  clean.kept.ranges = memory.ranges.get();
  clean.kept.rangeCount =
      collectRemovedRanges(length, memory.characters, memory.ships, memory.ranges.get());
  // With 10 input bytes and the ranges [2, 4) and [6, 7), 3 bytes leave and the length is 7.
  clean.length =
      static_cast<int32_t>(length - removedByteCount(clean.kept.ranges, clean.kept.rangeCount));
  clean.text = {memory.textWindow.get(), memory.windowLength};
  return clean;
}

int32_t countCleanObjects(const CleanedImage& clean) {
  KeptCursor cursor;
  // Declared outside the visitor so that its state carries over from one kept piece to the next.
  TagPrefixCarry carry;
  int32_t objects = 0;
  visitKeptBytes(clean.kept, cursor, clean.length, [&](const uint8_t* piece, int32_t n) {
    objects += countObjectsInWindow(piece, n, carry);
    return true;
  });
  return objects;
}

int32_t copyCleanStart(const CleanedImage& clean, uint8_t* out, int32_t n) {
  KeptCursor cursor;
  int32_t copied = 0;
  visitKeptBytes(clean.kept, cursor, n, [&](const uint8_t* piece, int32_t k) {
    std::memcpy(out + copied, piece, static_cast<size_t>(k));
    copied += k;
    return true;
  });
  return copied;
}

}  // namespace qrv
