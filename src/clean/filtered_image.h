// The filtered image: the input with every byte of every removed record left
// out, the rest unchanged and in order. It is made on the text image, one
// entry per input byte: its byte text, or the removal marker "OUT", which no
// byte text equals.
//
// A text image of n entries is a plain array of n text cells (byte_text.h:
// the three characters and a terminator in one word), entry i in cell i: no
// string object per byte, and whole cells compare and decode in vector code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "bytetext/byte_text.h"
#include "clean/removed_ranges.h"

namespace qrv {

inline constexpr std::string_view kRemovalMarker = "OUT";
inline constexpr TextCell kRemovalMarkerCell = textCell(kRemovalMarker);

// The cells that a text image (or a window of one) of `length` entries needs.
inline int64_t textImageCells(int32_t length) { return length; }

// Entry i = the byte text of image byte i, for every i < length.
// REQUIRES: textImage holds textImageCells(length) cells.
void buildTextImage(const uint8_t* bytes, TextCell* textImage, int32_t length);

// Marks with "OUT" every entry of a text image that lies in a removed range.
// The text image holds the entries of image positions windowStart ..
// windowStart + windowLength - 1 (entry 0 for windowStart), so a run can make
// the image's text a window at a time.
// REQUIRES: the ranges are as collectRemovedRanges makes them.
void markRemovedRecords(TextCell* textImage, int32_t windowStart, int32_t windowLength,
                        const ByteRange* ranges, int32_t rangeCount);

// Decodes every entry that is not "OUT", in order, into `buffer`, writing at
// most `capacity` bytes. Returns the number of bytes written.
int32_t assembleFilteredImage(const TextCell* textImage, int32_t imageLength, uint8_t* buffer,
                              int32_t capacity);

// Input bytes per window of the text image in a run: 32 KiB of cells, which
// stay in the processor's nearest cache between the passes over a window.
// The whole image's text at once would be four times the input in memory
// touched for the first time, and that, not the texts, was most of a
// clean's time.
inline constexpr int32_t kTextWindowLength = 1 << 13;

// The filtered bytes of image positions start .. start + n - 1, made through
// the text image of that window in `textWindow`: built, marked and
// assembled into `out`. Returns the number of bytes assembled, at most n.
// REQUIRES: `textWindow` holds textImageCells(n) cells; `out` holds n bytes.
int32_t filterWindow(const uint8_t* image, int32_t start, int32_t n, const ByteRange* ranges,
                     int32_t rangeCount, TextCell* textWindow, uint8_t* out);

// Makes the whole filtered image of `length` image bytes, a window of
// `windowLength` bytes at a time, gathers it in `chunk` and calls
// emit(chunk, n) each time the next window might not fit, and at the end.
// An emit that returns false stops it. Returns true when every byte was
// emitted.
// REQUIRES: `textWindow` holds textImageCells(windowLength) cells;
// windowLength > 0; chunkCapacity > 0.
template <typename Emit>
bool emitFilteredImage(const uint8_t* image, int32_t length, const ByteRange* ranges,
                       int32_t rangeCount, TextCell* textWindow, int32_t windowLength,
                       uint8_t* chunk, int32_t chunkCapacity, Emit&& emit) {
  const int32_t step = std::min(windowLength, chunkCapacity);
  int32_t gathered = 0;
  for (int32_t start = 0; start < length;) {
    const int32_t n = std::min(step, length - start);
    if (chunkCapacity - gathered < n) {
      if (!emit(chunk, gathered)) return false;
      gathered = 0;
    }
    gathered += filterWindow(image, start, n, ranges, rangeCount, textWindow, chunk + gathered);
    start += n;
  }
  return gathered == 0 || emit(chunk, gathered);
}

}  // namespace qrv
