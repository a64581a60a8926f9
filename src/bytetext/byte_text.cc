#include "bytetext/byte_text.h"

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

}  // namespace

VectorLevel widestVectorLevel() {
  static const VectorLevel widest = askProcessor();
  return widest;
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
