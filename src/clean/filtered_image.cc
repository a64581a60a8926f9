#include "clean/filtered_image.h"

#include <algorithm>
#include <cstring>

namespace qrv {
namespace {

#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__)
// The text image's passes in the widest vectors the processor has, chosen
// once when the program starts; the build itself targets the oldest x86-64.
#define QRV_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define QRV_VECTOR_CLONES
#endif

// Entries per block of the assembly: a block with no marker in it is decoded
// and stored whole.
constexpr int32_t kAssemblyBlock = 64;

}  // namespace

QRV_VECTOR_CLONES void buildTextImage(const uint8_t* bytes, TextCell* textImage, int32_t length) {
  for (int32_t i = 0; i < length; ++i) textImage[i] = computeByteTextCell(bytes[i]);
}

void markRemovedRecords(TextCell* textImage, ByteRange window, const ByteRange* ranges,
                        int32_t rangeCount) {
  // The first range that ends inside or after the window.
  const ByteRange* range =
      std::upper_bound(ranges, ranges + rangeCount, window.start,
                       [](int32_t position, const ByteRange& r) { return position < r.end; });
  for (; range != ranges + rangeCount && range->start < window.end; ++range) {
    const int32_t first = std::max(range->start, window.start);
    const int32_t end = std::min(range->end, window.end);
    if (first < end) {
      std::fill(textImage + (first - window.start), textImage + (end - window.start),
                kRemovalMarkerCell);
    }
  }
}

QRV_VECTOR_CLONES int32_t assembleFilteredImage(const TextCell* textImage, int32_t entries,
                                                uint8_t* buffer, int32_t capacity) {
  int32_t k = 0;
  int32_t i = 0;
  // Every entry of a block is tested against the marker and decoded in one
  // loop without branches, which the compiler makes vector code; only a block
  // that holds both kept and marked entries is compacted entry by entry.
  for (; i + kAssemblyBlock <= entries && k + kAssemblyBlock <= capacity; i += kAssemblyBlock) {
    const TextCell* cells = textImage + i;
    uint8_t decoded[kAssemblyBlock];
    // A word, not a bool or a narrower count: the compiler vectorises the
    // loop only then.
    TextCell marked = 0;
    for (int32_t j = 0; j < kAssemblyBlock; ++j) {
      marked += cells[j] == kRemovalMarkerCell ? 1 : 0;
      decoded[j] = byteOfTextCell(cells[j]);
    }
    if (marked == 0) {
      std::memcpy(buffer + k, decoded, kAssemblyBlock);
      k += kAssemblyBlock;
    } else if (marked < kAssemblyBlock) {
      for (int32_t j = 0; j < kAssemblyBlock; ++j) {
        buffer[k] = decoded[j];
        k += cells[j] != kRemovalMarkerCell;
      }
    }
  }
  for (; i < entries && k < capacity; ++i) {
    if (textImage[i] != kRemovalMarkerCell) buffer[k++] = byteOfTextCell(textImage[i]);
  }
  return k;
}

int32_t filterWindow(const KeptBytes& kept, ByteRange window, TextCell* textWindow, uint8_t* out) {
  const int32_t n = window.end - window.start;
  buildTextImage(kept.image + window.start, textWindow, n);
  markRemovedRecords(textWindow, window, kept.ranges, kept.rangeCount);
  return assembleFilteredImage(textWindow, n, out, n);
}

int32_t nextFilteredBytes(const KeptBytes& kept, TextWindow text, int32_t& start, uint8_t* out,
                          int32_t capacity) {
  int32_t made = 0;
  while (start < kept.imageLength) {
    const int32_t n = std::min(text.length, kept.imageLength - start);
    // A window makes at most as many bytes as it spans.
    if (capacity - made < n) break;
    made += filterWindow(kept, {start, start + n}, text.cells, out + made);
    start += n;
  }
  return made;
}

}  // namespace qrv
