// libFuzzer target over the whole in-memory clean: census, record judging,
// removed ranges, the text image a window at a time, marking, in-place
// assembly and the new count. Whatever the bytes, it checks the result
// against a plain reference and lets the sanitizers catch any access outside
// the buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clean/filtered_image.h"
#include "clean/judge.h"
#include "clean/removed_ranges.h"
#include "oracle.h"
#include "run/buffers.h"
#include "scan/census.h"
#include "scan/type_tag.h"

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
  const ObjectCensus census = takeCensus(image.get(), length, total);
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

  // The run stops before this when the census fails; the operations must
  // hold for any image all the same.
  RecordTable characters;
  RecordTable ships;
  check(allocateTable(characters, census.servCharacterCount), "tables");
  check(allocateTable(ships, census.shipCount), "tables");
  std::unique_ptr<OwnerKey[]> keptKeys = allocateArray<OwnerKey>(census.servCharacterCount);
  judgeRecords(image.get(), length, characters, ships, keptKeys.get());

  std::unique_ptr<ByteRange[]> ranges =
      allocateArray<ByteRange>(int64_t{characters.count} + ships.count);
  const int32_t rangeCount = collectRemovedRanges(length, characters, ships, ranges.get());
  const int64_t filteredLength = length - removedByteCount(ranges.get(), rangeCount);
  // Small windows put window edges inside records; the run's own length too.
  const int32_t window = size % 2 == 0 ? kTextWindowLength : 1 + static_cast<int32_t>(size % 61);
  std::unique_ptr<TextCell[]> textWindow = allocateArray<TextCell>(textImageCells(window));
  uint8_t* filtered = image.get();
  const int32_t written =
      filterImageInPlace(filtered, length, ranges.get(), rangeCount, textWindow.get(), window);
  check(written == filteredLength, "filtered length");

  const std::vector<uint8_t> expected = oracle::filtered(data, size);
  check(expected.size() == static_cast<size_t>(filteredLength) &&
            std::equal(expected.begin(), expected.end(), filtered),
        "filtered bytes are the input less whole removed records");
  check(countObjects(filtered, written) ==
            oracle::plainCount(expected.data(), expected.size(), "?AVt"),
        "new count");
  return 0;
}
