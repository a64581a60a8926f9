#include "clean/filtered_image.h"

#include <algorithm>
#include <cstring>

namespace qrv {
namespace {

// Entries per block of the assembly: a block with no marker in it is decoded
// and stored whole.
constexpr int32_t kAssemblyBlock = 64;

// The two loops over many cells, written once and built once per vector
// level (byte_text.h) by the wrappers below; the build itself targets the
// oldest processor, and a run calls the version of the widest level.
// A run calls them once per window of 8 Ki entries, so the indirect call is
// no cost beside the loop.
#define QRV_ALWAYS_INLINE inline __attribute__((always_inline))

QRV_ALWAYS_INLINE void buildCells(const uint8_t* bytes, TextCell* textImage, int32_t length) {
  for (int32_t i = 0; i < length; ++i) textImage[i] = computeByteTextCell(bytes[i]);
}

QRV_ALWAYS_INLINE int32_t assembleCells(const TextCell* textImage, int32_t entries, uint8_t* buffer,
                                        int32_t capacity) {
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

using BuildCells = void (*)(const uint8_t*, TextCell*, int32_t);
using AssembleCells = int32_t (*)(const TextCell*, int32_t, uint8_t*, int32_t);

void buildBaseline(const uint8_t* bytes, TextCell* textImage, int32_t length) {
  buildCells(bytes, textImage, length);
}
int32_t assembleBaseline(const TextCell* textImage, int32_t entries, uint8_t* buffer,
                         int32_t capacity) {
  return assembleCells(textImage, entries, buffer, capacity);
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
// The same features that widestVectorLevel asks the processor for. On
// Windows the compiler cannot align the stack to 32 bytes (GCC bug 54412),
// so this file is assembled there with unaligned moves only
// (CMakeLists.txt): a vector spilled to the stack can then never fault.
#define QRV_AVX2 __attribute__((target("avx2")))
#define QRV_AVX512 __attribute__((target("avx512f,avx512bw,avx512cd,avx512dq,avx512vl,avx2")))

QRV_AVX2 void buildAvx2(const uint8_t* bytes, TextCell* textImage, int32_t length) {
  buildCells(bytes, textImage, length);
}
QRV_AVX2 int32_t assembleAvx2(const TextCell* textImage, int32_t entries, uint8_t* buffer,
                              int32_t capacity) {
  return assembleCells(textImage, entries, buffer, capacity);
}
QRV_AVX512 void buildAvx512(const uint8_t* bytes, TextCell* textImage, int32_t length) {
  buildCells(bytes, textImage, length);
}
QRV_AVX512 int32_t assembleAvx512(const TextCell* textImage, int32_t entries, uint8_t* buffer,
                                  int32_t capacity) {
  return assembleCells(textImage, entries, buffer, capacity);
}

constexpr BuildCells kBuild[kVectorLevels] = {buildBaseline, buildAvx2, buildAvx512};
constexpr AssembleCells kAssemble[kVectorLevels] = {assembleBaseline, assembleAvx2, assembleAvx512};
#else
constexpr BuildCells kBuild[kVectorLevels] = {buildBaseline, buildBaseline, buildBaseline};
constexpr AssembleCells kAssemble[kVectorLevels] = {assembleBaseline, assembleBaseline,
                                                    assembleBaseline};
#endif

}  // namespace

void buildTextImageAt(VectorLevel level, const uint8_t* bytes, TextCell* textImage,
                      int32_t length) {
  kBuild[static_cast<int32_t>(level)](bytes, textImage, length);
}

void buildTextImage(const uint8_t* bytes, TextCell* textImage, int32_t length) {
  buildTextImageAt(widestVectorLevel(), bytes, textImage, length);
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

int32_t assembleFilteredImageAt(VectorLevel level, const TextCell* textImage, int32_t entries,
                                uint8_t* buffer, int32_t capacity) {
  return kAssemble[static_cast<int32_t>(level)](textImage, entries, buffer, capacity);
}

int32_t assembleFilteredImage(const TextCell* textImage, int32_t entries, uint8_t* buffer,
                              int32_t capacity) {
  return assembleFilteredImageAt(widestVectorLevel(), textImage, entries, buffer, capacity);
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
