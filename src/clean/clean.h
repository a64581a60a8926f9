// The whole clean of an image in memory, as both programs run it: the
// records judged, the removed byte ranges collected, and every other byte
// moved, in order, to the front of the image through the text image.
#pragma once

#include <cstdint>
#include <memory>

#include "bytetext/byte_text.h"
#include "clean/removed_ranges.h"
#include "scan/record_table.h"

namespace qrv {

// The working memory of one clean, had before anything is touched, so that
// a clean never stops half way for want of it.
struct CleanMemory {
  RecordTable characters;                  // the census's character count of rows
  RecordTable ships;                       // the census's ship count of rows
  std::unique_ptr<int32_t[]> keptOrder;    // characters.count entries
  std::unique_ptr<ByteRange[]> ranges;     // characters.count + ships.count entries
  std::unique_ptr<TextCell[]> textWindow;  // textImageCells(windowLength) cells
  int32_t windowLength = 0;
};

// Cleans the image in place and returns the filtered length: the first that
// many bytes of `bytes` are then the filtered image, and the rest unspecified.
// The tables of `memory` are left filled, for a caller that reports on them.
// REQUIRES: the table counts are the census counts of this image;
// memory.windowLength > 0.
int32_t cleanImage(uint8_t* bytes, int32_t length, CleanMemory& memory);

}  // namespace qrv
