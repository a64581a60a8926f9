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

// Filters the image in place: for each window of `windowLength` input bytes,
// in order, builds its text image in `textWindow`, marks the removed entries
// and assembles the rest to the front of `bytes`. Returns the filtered
// length; bytes past it are unspecified.
// REQUIRES: `textWindow` holds textImageCells(windowLength) cells;
// windowLength > 0.
int32_t filterImageInPlace(uint8_t* bytes, int32_t length, const ByteRange* ranges,
                           int32_t rangeCount, TextCell* textWindow, int32_t windowLength);

}  // namespace qrv
