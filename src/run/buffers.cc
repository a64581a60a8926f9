/*
 * Allocates raw memory and reports failure through a null buffer or false, without throwing.
 */
#include "run/buffers.h"

#include <cstddef>
#include <limits>

namespace qrv {

ByteBuffer allocateBytes(int64_t n) {
  // Refuses a length that the cast to size_t could cut short where pointers are 32 bits wide.
  if (n > std::numeric_limits<std::ptrdiff_t>::max()) return nullptr;
  return ByteBuffer(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n > 0 ? n : 1))));
}

bool growBytes(ByteBuffer& buffer, int64_t n) {
  if (n > std::numeric_limits<std::ptrdiff_t>::max()) return false;
  void* grown = std::realloc(buffer.get(), static_cast<size_t>(n > 0 ? n : 1));
  if (grown == nullptr) return false;
  // realloc has already freed or reused the old block, so the buffer must let go of it without
  // freeing it again.
  buffer.release();
  buffer.reset(static_cast<uint8_t*>(grown));
  return true;
}

bool allocateTable(RecordTable& table, int32_t count) {
  table.count = count;
  table.offsets = allocateArray<int32_t>(count);
  table.lengths = allocateArray<int32_t>(count);
  table.keys = allocateArray<OwnerKey>(count);
  table.flags = allocateArray<uint8_t>(count);
  return table.offsets && table.lengths && table.keys && table.flags;
}

}  // namespace qrv
