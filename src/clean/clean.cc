#include "clean/clean.h"

#include "clean/filtered_image.h"
#include "clean/judge.h"

namespace qrv {

int32_t cleanImage(uint8_t* bytes, int32_t length, CleanMemory& memory) {
  judgeRecords(bytes, length, memory.characters, memory.ships, memory.keptOrder.get());
  const int32_t rangeCount =
      collectRemovedRanges(length, memory.characters, memory.ships, memory.ranges.get());
  return filterImageInPlace(bytes, length, memory.ranges.get(), rangeCount, memory.textWindow.get(),
                            memory.windowLength);
}

}  // namespace qrv
