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

namespace qrv {

inline constexpr std::string_view kRemovalMarker = "OUT";

inline std::string_view textImageEntry(const char* textImage, int64_t i) {
  return std::string_view(textImage + 3 * i, 3);
}

inline int64_t textImageSize(int32_t length) { return int64_t{length} * 3; }

// Entry i = the byte text of image byte i, for every i < length.
// REQUIRES: textImage holds textImageSize(length) characters. It may be the
// image's own buffer grown to that size: entries are made from the last to
// the first, and entry i is stored after byte i is read, above every byte
// still to be read.
char* buildTextImage(const uint8_t* bytes, char* textImage, int32_t length);

// Marks the entries of every removed record, characters first, with "OUT".
// A range is clipped to the image, so a damaged table marks nothing outside
// it; an entry already marked stays marked. Returns the number of entries
// newly marked: the input length minus this is the filtered length, even
// where removed records overlap.
int32_t markRemovedRecords(char* textImage, int32_t imageLength, const uint8_t* characterFlags,
                           const uint8_t* shipFlags, int32_t characterCount, int32_t shipCount,
                           const int32_t* characterOffsets, const int32_t* shipOffsets,
                           const int32_t* characterLengths, const int32_t* shipLengths);

// Decodes every entry that is not "OUT", in order, into `buffer`, writing at
// most `capacity` bytes. Returns the number of bytes written. `buffer` may be
// the text image's own storage: byte k is written only after entry k and
// every entry before it has been read, and lies before the next entry.
int32_t assembleFilteredImage(const char* textImage, int32_t imageLength, uint8_t* buffer,
                              int32_t capacity);

}  // namespace qrv
