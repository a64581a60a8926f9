// The filtered image: the input with every byte of every removed record left
// out, the rest unchanged and in order. It is made on the text image, one
// three-character entry per input byte: its byte text, or the removal marker
// "OUT", which no byte text equals.
//
// A text image of n entries is a plain array of 3 * n characters, entry i at
// 3 * i: held compactly, with no string object per byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "clean/removed_ranges.h"

namespace qrv {

inline constexpr std::string_view kRemovalMarker = "OUT";

inline std::string_view textImageEntry(const char* textImage, int64_t i) {
  return std::string_view(textImage + 3 * i, 3);
}

inline int64_t textImageSize(int32_t length) { return int64_t{length} * 3; }

// Entry i = the byte text of image byte i, for every i < length.
// REQUIRES: textImage holds textImageSize(length) characters.
void buildTextImage(const uint8_t* bytes, char* textImage, int32_t length);

// Marks with "OUT" every entry of a text image that lies in a removed range.
// The text image holds the entries of image positions windowStart ..
// windowStart + windowLength - 1 (entry 0 for windowStart), so a run can make
// the image's text a window at a time; ranges are as collectRemovedRanges
// makes them.
void markRemovedRecords(char* textImage, int32_t windowStart, int32_t windowLength,
                        const ByteRange* ranges, int32_t rangeCount);

// Decodes every entry that is not "OUT", in order, into `buffer`, writing at
// most `capacity` bytes. Returns the number of bytes written.
int32_t assembleFilteredImage(const char* textImage, int32_t imageLength, uint8_t* buffer,
                              int32_t capacity);

// Input bytes per window of the text image in a run: 192 KiB of text, which
// stays in the processor's cache. The whole image's text at once would be
// three times the input in memory touched for the first time, and that, not
// the texts, was most of a clean's time.
inline constexpr int32_t kTextWindowLength = 1 << 16;

// Filters the image in place: for each window of `windowLength` input bytes,
// in order, builds its text image in `textWindow` (textImageSize(windowLength)
// characters; windowLength > 0), marks the removed entries and assembles the
// rest to the front of `bytes`. Returns the filtered length; bytes past it are
// unspecified.
int32_t filterImageInPlace(uint8_t* bytes, int32_t length, const ByteRange* ranges,
                           int32_t rangeCount, char* textWindow, int32_t windowLength);

}  // namespace qrv
