// The filtered image: the input with every byte of every removed record left
// out, the rest unchanged and in order. It is made on the text image, one
// entry per input byte: its byte text, or the removal marker "OUT", which no
// byte text equals.
//
// A text image of n entries is a plain array of n text cells (byte_text.h:
// the three characters and a terminator in one word), entry i in cell i: no
// string object per byte, and whole cells compare and decode in vector code.
#pragma once

#include <cstdint>
#include <string_view>

#include "bytetext/byte_text.h"
#include "clean/removed_ranges.h"

namespace qrv {

inline constexpr std::string_view kRemovalMarker = "OUT";
inline constexpr TextCell kRemovalMarkerCell = textCell(kRemovalMarker);

// Entry i = the byte text of image byte i, for every i < length.
// REQUIRES: textImage holds `length` cells.
void buildTextImage(const uint8_t* bytes, TextCell* textImage, int32_t length);

// Marks with "OUT" every entry of a text image that lies in a removed range.
// The text image holds the entries of the image positions in `window`
// (entry 0 for window.start), so a run can make the image's text a window at
// a time.
// REQUIRES: the ranges are as collectRemovedRanges makes them.
void markRemovedRecords(TextCell* textImage, ByteRange window, const ByteRange* ranges,
                        int32_t rangeCount);

// Decodes every one of the first `entries` entries that is not "OUT", in
// order, into `buffer`, writing at most `capacity` bytes. Returns the number of bytes written.
int32_t assembleFilteredImage(const TextCell* textImage, int32_t entries, uint8_t* buffer,
                              int32_t capacity);

// The two loops above at a given vector level (byte_text.h), so that the
// levels can be compared on one processor; the run itself uses the widest.
// REQUIRES: level <= widestVectorLevel().
void buildTextImageAt(VectorLevel level, const uint8_t* bytes, TextCell* textImage, int32_t length);
int32_t assembleFilteredImageAt(VectorLevel level, const TextCell* textImage, int32_t entries,
                                uint8_t* buffer, int32_t capacity);

// Input bytes per window of the text image in a run: 32 KiB of cells, which
// stay in the processor's nearest cache between the passes over a window.
// The whole image's text at once would touch four times the input's size in
// fresh memory, and those first touches, not the texts, took most of a
// clean's time.
inline constexpr int32_t kTextWindowLength = 1 << 13;

// The cells of a window of the text image: one per input byte of a window.
struct TextWindow {
  TextCell* cells = nullptr;
  int32_t length = 0;
};

// The filtered bytes of the image positions in `window`, made through the
// text image of that window in `textWindow`: built, marked and assembled
// into `out`. Returns the number of bytes assembled.
// REQUIRES: `textWindow` and `out` hold as many entries as `window` spans.
int32_t filterWindow(const KeptBytes& kept, ByteRange window, TextCell* textWindow, uint8_t* out);

// Makes the filtered image's next bytes, from image position `start` on, a
// text window at a time, into `out`, as many whole windows as fit in
// `capacity`, and moves `start` past them. Returns the number of bytes made:
// 0 only at the image's end.
// REQUIRES: text.length > 0; capacity >= text.length.
int32_t nextFilteredBytes(const KeptBytes& kept, TextWindow text, int32_t& start, uint8_t* out,
                          int32_t capacity);

// Makes the whole filtered image, calling emit(chunk, n) with each next
// chunk of at most `capacity` bytes. An emit that returns false stops it.
// Returns true when every byte was emitted.
// REQUIRES: text.length > 0; capacity >= text.length.
template <typename Emit>
bool emitFilteredImage(const KeptBytes& kept, TextWindow text, uint8_t* chunk, int32_t capacity,
                       Emit&& emit) {
  int32_t start = 0;
  while (start < kept.imageLength) {
    const int32_t n = nextFilteredBytes(kept, text, start, chunk, capacity);
    if (n > 0 && !emit(chunk, n)) return false;
  }
  return true;
}

}  // namespace qrv
