#include "bytetext/byte_text.h"

#include <atomic>

namespace qrv {

ByteText byteToText(int8_t b) { return ByteText(byteTextView(b)); }

namespace {

// The processor is asked through the compiler's own cpuid reader (libgcc's,
// which also checks that the system saves the wide registers), on Linux and
// on Windows alike.
VectorLevel askProcessor() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2")) {
    return VectorLevel::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return VectorLevel::kAvx2;
#endif
  return VectorLevel::kBaseline;
}

std::atomic<VectorLevel>& chosenLevel() {
  static std::atomic<VectorLevel> level{widestVectorLevel()};
  return level;
}

}  // namespace

VectorLevel widestVectorLevel() {
  static const VectorLevel widest = askProcessor();
  return widest;
}

VectorLevel vectorLevel() { return chosenLevel().load(std::memory_order_relaxed); }

bool useVectorLevel(VectorLevel level) {
  if (static_cast<int32_t>(level) < 0 || level > widestVectorLevel()) return false;
  chosenLevel().store(level, std::memory_order_relaxed);
  return true;
}

const char* vectorLevelName(VectorLevel level) {
  switch (level) {
    case VectorLevel::kBaseline:
      return "baseline";
    case VectorLevel::kAvx2:
      return "avx2";
    case VectorLevel::kAvx512:
      return "avx512";
  }
  return "?";
}

}  // namespace qrv
