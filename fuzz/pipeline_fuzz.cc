// libFuzzer target over the whole clean, as every program runs it
// (cleanImage: record judging, removed ranges; then the text image a window
// at a time, marking and assembly into chunks, as the output is written),
// the census before it, the kept pieces the read-back compares with, and the
// new count after it, counted whole and a window at a time as the read-back
// counts. Whatever the bytes, it
// checks the result against a plain reference and lets the sanitizers catch any access outside the
// buffers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clean/clean.h"
#include "clean/filtered_image.h"
#include "io/buffers.h"
#include "oracle.h"
#include "scan/census.h"
#include "scan/type_tag.h"
#include "stage/clean_memory.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qrv;
  if (size > (1u << 20)) return 0;
  const auto length = static_cast<int32_t>(size);
  // Exactly `size` bytes, so a read past the image is a heap overflow.
  ByteBuffer image = allocateBytes(length);
  if (size > 0) std::memcpy(image.get(), data, size);

  const int32_t total = countObjects(image.get(), length);
  const ObjectCensus census = takeCensus(image.get(), length);
  check(census.total == total, "census total");
  check(total == oracle::plainCount(data, size, "?AVt"), "total");
  check(census.servCharacterCount == oracle::plainCount(data, size, "?AVtServCharacter@@"),
        "character count");
  check(census.shipCount == oracle::plainCount(data, size, "?AVtShip@@"), "ship count");
  check(census.metaMapHexCount == oracle::plainCount(data, size, "?AVtMetaMapHex@@"), "hex count");
  check(census.newsStoryCount == oracle::plainCount(data, size, "?AVtNewsStory@@"), "news count");
  check(census.preparedMissionsCount == oracle::plainCount(data, size, "?AVtPreparedMissions@@"),
        "missions count");
  check(census.auctionItemCount == oracle::plainCount(data, size, "?AVtAuctionItem@@"),
        "auction count");

  // The run stops before this when the census fails; the clean must hold
  // for any image all the same. It is the programs' own, with their memory.
  CleanMemory memory;
  check(allocateCleanMemory(census, length, memory) == CleanMemoryShortfall::kNone, "memory");
  // Small windows put window edges inside records; the run's own length too.
  if (size % 2 != 0) {
    memory.windowLength = 1 + static_cast<int32_t>(size % 61);
    memory.textWindow = allocateArray<TextCell>(memory.windowLength);
  }
  const CleanedImage clean = cleanImage(image.get(), length, memory);

  // Assembled as the output is written, into chunks of the run's window or
  // of a window and a few bytes.
  const int32_t chunkLength = size % 3 == 0 ? std::max(kTextWindowLength, memory.windowLength)
                                            : memory.windowLength + static_cast<int32_t>(size % 13);
  ByteBuffer chunk = allocateBytes(chunkLength);
  std::vector<uint8_t> filtered;
  check(emitFilteredImage(clean.kept, clean.text, chunk.get(), chunkLength,
                          [&](uint8_t* piece, int32_t n) {
                            check(n > 0 && n <= chunkLength, "chunk length");
                            filtered.insert(filtered.end(), piece, piece + n);
                            return true;
                          }),
        "emitted whole");
  const std::vector<uint8_t> expected = oracle::filtered(data, size);
  check(filtered == expected, "filtered bytes are the input less whole removed records");
  check(clean.length == static_cast<int32_t>(expected.size()), "filtered length");

  // The read-back compares with the input's kept pieces, walked a window at
  // a time; they must be the same bytes.
  const int32_t step = 1 + static_cast<int32_t>(size % 7);
  KeptCursor cursor;
  std::vector<uint8_t> kept;
  while (visitKeptBytes(clean.kept, cursor, step, [&](const uint8_t* piece, int32_t n) {
           kept.insert(kept.end(), piece, piece + n);
           return true;
         }) > 0) {
  }
  check(kept == expected, "kept pieces are the filtered bytes");

  const int32_t newCount = oracle::plainCount(expected.data(), expected.size(), "?AVt");
  check(countCleanObjects(clean) == newCount, "new count");
  // The read-back counts a window at a time: a tag prefix split by an edge
  // counts once.
  TagPrefixCarry carry;
  int32_t streamed = 0;
  for (int32_t at = 0; at < clean.length; at += step) {
    streamed +=
        countObjectsInWindow(expected.data() + at, std::min(step, clean.length - at), carry);
  }
  check(streamed == newCount, "new count a window at a time");
  return 0;
}
