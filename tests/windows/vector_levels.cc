// The text image's loops at every vector level this processor runs, built
// as the Windows programs are: each level's build and assembly against a
// byte-at-a-time reference, called at two stack alignments 16 bytes apart,
// since a 32-byte vector stored to a stack slot the compiler wrongly takes
// as aligned faults on one of them only.
// Prints the widest level first ("widest avx2"), then a line per case;
// exits 0 when all pass.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "clean/filtered_image.h"

namespace {

// Which entries a case marks as removed.
enum class Marks { kNone, kAll, kEverySeventh, kRuns };

struct Case {
  const char* name;
  int32_t length;
  int32_t offset;  // of the first byte from an aligned buffer's start
  Marks marks;
  int32_t capacity;  // of the assembly's output; -1: the length
};

bool marked(Marks marks, int32_t i) {
  switch (marks) {
    case Marks::kNone:
      return false;
    case Marks::kAll:
      return true;
    case Marks::kEverySeventh:
      return i % 7 == 3;
    case Marks::kRuns:
      return i % 200 >= 90 && i % 200 < 150;
  }
  return false;
}

// Runs one case at `level`; the failure, or nullptr.
const char* runCase(const Case& c, qrv::VectorLevel level) {
  std::vector<uint8_t> storage(static_cast<size_t>(c.offset + c.length) + 64);
  uint8_t* const bytes = storage.data() + c.offset;
  uint32_t state = static_cast<uint32_t>(c.length) * 2654435761u + 1;
  for (int32_t i = 0; i < c.length; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(state >> 24);
  }
  std::vector<qrv::TextCell> cells(static_cast<size_t>(c.length) + 1);
  qrv::buildTextImageAt(level, bytes, cells.data(), c.length);
  for (int32_t i = 0; i < c.length; ++i) {
    if (cells[i] != qrv::byteTextCell(bytes[i])) return "a cell is not its byte's text";
  }
  std::vector<uint8_t> expected;
  for (int32_t i = 0; i < c.length; ++i) {
    if (marked(c.marks, i)) {
      cells[i] = qrv::kRemovalMarkerCell;
    } else {
      expected.push_back(bytes[i]);
    }
  }
  const int32_t capacity = c.capacity < 0 ? c.length : c.capacity;
  if (static_cast<int32_t>(expected.size()) > capacity) expected.resize(capacity);
  // A byte past the capacity must stay as it was.
  std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1, 0xA5);
  const int32_t n =
      qrv::assembleFilteredImageAt(level, cells.data(), c.length, out.data(), capacity);
  if (n != static_cast<int32_t>(expected.size())) return "the assembly's length is wrong";
  if (std::memcmp(out.data(), expected.data(), expected.size()) != 0) {
    return "the assembly's bytes are wrong";
  }
  if (out[capacity] != 0xA5) return "the assembly wrote past its capacity";
  return nullptr;
}

// Runs the case with the stack `pad` bytes lower than a plain call would.
__attribute__((noinline)) const char* runCaseBelow(const Case& c, qrv::VectorLevel level,
                                                   int32_t pad) {
  auto* volatile below = static_cast<char*>(__builtin_alloca(pad + 1));
  below[0] = 0;
  const char* const failure = runCase(c, level);
  return below[0] == 0 ? failure : "the stack was overwritten";
}

}  // namespace

int main() {
  const qrv::VectorLevel widest = qrv::widestVectorLevel();
  std::printf("widest %s\n", qrv::vectorLevelName(widest));
  const Case kCases[] = {
      {"empty", 0, 0, Marks::kNone, -1},
      {"one byte", 1, 0, Marks::kNone, -1},
      {"one block less one", 63, 1, Marks::kNone, -1},
      {"one block", 64, 0, Marks::kNone, -1},
      {"one block and one", 65, 3, Marks::kEverySeventh, -1},
      {"a window, nothing marked", 8192, 0, Marks::kNone, -1},
      {"a window, unaligned, nothing marked", 8192, 5, Marks::kNone, -1},
      {"a window, every entry marked", 8192, 0, Marks::kAll, -1},
      {"a window, every seventh marked", 8192, 2, Marks::kEverySeventh, -1},
      {"a window, runs marked", 8193, 1, Marks::kRuns, -1},
      {"odd length, runs marked", 1000, 7, Marks::kRuns, -1},
      {"capacity short of the kept bytes", 8192, 0, Marks::kNone, 5000},
      {"capacity short, runs marked", 8192, 3, Marks::kRuns, 1001},
  };
  int failed = 0;
  // Every level the processor runs; a wider one is never run.
  for (int32_t level = 0; level <= static_cast<int32_t>(widest); ++level) {
    const auto l = static_cast<qrv::VectorLevel>(level);
    for (const Case& c : kCases) {
      for (int32_t pad : {0, 16}) {
        const char* const failure = runCaseBelow(c, l, pad);
        if (failure != nullptr) ++failed;
        std::printf("%s %s: %s, stack %d bytes lower%s%s\n", failure ? "FAIL" : "ok  ",
                    qrv::vectorLevelName(l), c.name, pad, failure ? ": " : "",
                    failure ? failure : "");
      }
    }
  }
  return failed == 0 ? 0 : 1;
}
