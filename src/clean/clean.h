// The whole clean of an image, as every program runs it (qrvclean to write
// it; qrvsetcount and qrvreplace to certify a file against it, and to write
// it with its count): the records judged and the removed byte ranges
// collected. The filtered image itself is never held whole: it is assembled
// through the text image a window at a time as it is written
// (filtered_image.h), and checked against the input's kept pieces
// (removed_ranges.h).
#pragma once

#include <cstdint>
#include <memory>

#include "bytetext/byte_text.h"
#include "clean/filtered_image.h"
#include "clean/removal.h"
#include "clean/removed_ranges.h"
#include "io/array.h"
#include "scan/record_table.h"

namespace qrv {

// The working memory of one clean, all allocated before anything is touched,
// so that a clean never stops halfway for lack of memory.
struct CleanMemory {
  RecordTable characters;      // a row for each character the census counted
  RecordTable ships;           // a row for each ship the census counted
  Array<SortedKey> keptKeys;   // characters.count entries
  Array<int32_t> keyBuckets;   // keyBucketEntries(characters.count) entries
  Array<ByteRange> ranges;     // characters.count + ships.count entries
  Array<TextCell> textWindow;  // windowLength cells
  int32_t windowLength = 0;
};

// A cleaned image: the input and what leaves it. Its filtered image is the
// kept bytes, `length` of them, made through the text window. It borrows
// the input, the ranges and the text window.
struct CleanedImage {
  KeptBytes kept;
  int32_t length = 0;
  TextWindow text;
};

// Judges the records of the image and collects the ranges that leave it. The
// tables of `memory` are left filled, for a caller that reports on them.
// REQUIRES: the table counts are the census counts of this image;
// memory.windowLength > 0.
CleanedImage cleanImage(const uint8_t* bytes, int32_t length, CleanMemory& memory);

// The objects in the filtered image, counted on the input's kept pieces.
int32_t countCleanObjects(const CleanedImage& clean);

// Copies the first n bytes of the filtered image (all of it, when shorter)
// to `out` and returns how many.
int32_t copyCleanStart(const CleanedImage& clean, uint8_t* out, int32_t n);

}  // namespace qrv
