// libFuzzer target over the certification qrvsetcount runs before it writes
// a count: a database, and a candidate Qrvdata.out made from its clean by a
// cut, a flipped byte, a changed header or bytes added, as the last bytes of
// the input say. The comparison with the clean, read through a file a window
// at a time, must say what a plain comparison says: the same (count bytes
// aside, and then the objects of the candidate), shorter, longer, or the
// first differing byte.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clean/clean.h"
#include "io/buffers.h"
#include "io/file_handle.h"
#include "oracle.h"
#include "scan/census.h"
#include "scan/header.h"
#include "stage/clean_memory.h"
#include "stage/cleaned_output.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// The recipe for the candidate: the input's last 6 bytes.
constexpr size_t kRecipe = 6;

std::vector<uint8_t> candidateOf(std::vector<uint8_t> clean, const uint8_t* recipe) {
  const size_t at =
      clean.empty() ? 0 : (recipe[1] | recipe[2] << 8 | recipe[3] << 16) % clean.size();
  switch (recipe[0] % 6) {
    case 0:  // the clean itself
      break;
    case 1:  // cut
      clean.resize(at);
      break;
    case 2:  // a byte flipped
      if (!clean.empty()) clean[at] ^= static_cast<uint8_t>(recipe[4] | 1);
      break;
    case 3:  // a header byte changed, the count's among them
      if (!clean.empty()) clean[at % std::min<size_t>(clean.size(), 8)] = recipe[4];
      break;
    case 4:  // bytes added
      clean.insert(clean.end(), 1 + recipe[4] % 5, recipe[5]);
      break;
    case 5:  // a count written
      if (clean.size() >= 8) qrv::writeHeaderObjectCount(clean.data(), recipe[4] | recipe[5] << 8);
      break;
  }
  return clean;
}

// What a plain comparison says, the count bytes 4 to 7 aside.
qrv::Comparison plainComparison(const std::vector<uint8_t>& clean,
                                const std::vector<uint8_t>& candidate) {
  const size_t common = std::min(clean.size(), candidate.size());
  for (size_t i = 0; i < common; ++i) {
    if (clean[i] != candidate[i] && !(i >= 4 && i < 8)) {
      return {qrv::Comparison::kDiffers, static_cast<int64_t>(i)};
    }
  }
  if (candidate.size() < clean.size()) {
    return {qrv::Comparison::kShorter, static_cast<int64_t>(candidate.size())};
  }
  if (candidate.size() > clean.size()) {
    return {qrv::Comparison::kLonger, static_cast<int64_t>(clean.size())};
  }
  return {qrv::Comparison::kSame, 0,
          qrv::oracle::plainCount(candidate.data(), candidate.size(), "?AVt")};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qrv;
  if (size < kRecipe || size > (1u << 20)) return 0;
  const uint8_t* recipe = data + size - kRecipe;
  const auto length = static_cast<int32_t>(size - kRecipe);
  ByteBuffer image = allocateBytes(length);
  if (length > 0) std::memcpy(image.get(), data, static_cast<size_t>(length));

  const ObjectCensus census = takeCensus(image.get(), length);
  CleanMemory memory;
  check(allocateCleanMemory(census, length, memory) == CleanMemoryShortfall::kNone, "memory");
  const CleanedImage clean = cleanImage(image.get(), length, memory);
  const std::vector<uint8_t> expected = oracle::filtered(data, static_cast<size_t>(length));
  const std::vector<uint8_t> candidate = candidateOf(expected, recipe);

  // Read through a file, as qrvsetcount reads Qrvdata.out.
  const int fd = memfd_create("candidate", 0);
  check(fd >= 0, "memfd");
  check(write(fd, candidate.data(), candidate.size()) == static_cast<ssize_t>(candidate.size()),
        "candidate written");
  check(lseek(fd, 0, SEEK_SET) == 0, "rewound");
  const int32_t window = 1 + recipe[5] % 64;
  std::vector<uint8_t> scratch(static_cast<size_t>(window));
  const Comparison got =
      compareFileWith(FileHandle{fd}, {clean, nullptr, true}, scratch.data(), window);
  close(fd);

  const Comparison want = plainComparison(expected, candidate);
  check(got.kind == want.kind, "kind");
  if (want.kind == Comparison::kSame) {
    check(got.objects == want.objects, "objects of the candidate");
  } else {
    check(got.at == want.at, "position");
  }
  return 0;
}
