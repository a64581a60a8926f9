/*
 * Runs the allocator and the clean together over generated databases, valid and malformed, and
 * compares the result with a separate plain implementation. Each database is cleaned with several
 * text window lengths, and the bytes emitted, the stated length, the object count and the copied
 * start must all agree with the reference.
 */
#include "stage/clean_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "clean/clean.h"
#include "clean/filtered_image.h"
#include "dbgen/dbgen.h"
#include "dbgen/malformed.h"
#include "io/buffers.h"
#include "oracle.h"
#include "scan/census.h"
#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

// The clean every program runs, in the memory sized for it here, on valid
// and damaged databases, with the run's window and with windows that put
// edges inside records.
TEST(CleanImage, MatchesThePlainReference) {
  std::vector<gen::NamedDatabase> databases = gen::malformedDatabases();
  databases.push_back({"worked example", gen::generateDatabase(gen::workedExampleShape())});
  databases.push_back({"small", gen::generateDatabase(gen::smallShape(4))});
  for (const gen::NamedDatabase& db : databases) {
    for (const int32_t window : {0, 1, 7, 250}) {
      // The clean is given a copy, so the reference below still filters the bytes as generated.
      std::vector<uint8_t> image = db.bytes;
      const auto length = static_cast<int32_t>(image.size());
      const ObjectCensus census = takeCensus(image.data(), length);
      CleanMemory memory;
      ASSERT_EQ(allocateCleanMemory(census, length, memory), CleanMemoryShortfall::kNone);
      // Window 0 keeps the length the allocator chose. For the others, the length and the array
      // are replaced together, because the clean relies on both.
      if (window > 0) {
        memory.windowLength = window;
        memory.textWindow = allocateArray<TextCell>(window);
      }
      const CleanedImage clean = cleanImage(image.data(), length, memory);
      const std::vector<uint8_t> expected = oracle::filtered(db.bytes.data(), db.bytes.size());
      // Three bytes more than the text window, so window 7 is emitted through 10 bytes and chunk
      // edges need not fall on text window edges.
      std::vector<uint8_t> staging(static_cast<size_t>(memory.windowLength) + 3);
      std::vector<uint8_t> emitted;
      emitFilteredImage(clean.kept, clean.text, staging.data(),
                        static_cast<int32_t>(staging.size()), [&](uint8_t* chunk, int32_t n) {
                          emitted.insert(emitted.end(), chunk, chunk + n);
                          return true;
                        });
      EXPECT_EQ(emitted, expected) << db.name << ", window " << window;
      EXPECT_EQ(clean.length, static_cast<int32_t>(expected.size())) << db.name;
      EXPECT_EQ(countCleanObjects(clean),
                oracle::plainCount(expected.data(), expected.size(), "?AVt"))
          << db.name;
      uint8_t start[kCountNeighbourhood] = {};
      // A clean shorter than kCountNeighbourhood yields fewer bytes, so only the copied part is
      // compared, against an equally shortened reference.
      const int32_t copied = copyCleanStart(clean, start, kCountNeighbourhood);
      EXPECT_EQ(std::vector<uint8_t>(start, start + copied),
                std::vector<uint8_t>(
                    expected.begin(),
                    expected.begin() + std::min<size_t>(expected.size(), kCountNeighbourhood)))
          << db.name;
    }
  }
}

}  // namespace
}  // namespace qrv
