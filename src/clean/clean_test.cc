/*
 * Drives the clean over damaged and well-formed generated databases, each under several text
 * window lengths. Every pairing takes its own census and allocates its own working memory, so no
 * state passes from one run to the next.
 */
#include "clean/clean.h"

#include <gtest/gtest.h>

#include <vector>

#include "clean/filtered_image.h"
#include "dbgen/dbgen.h"
#include "dbgen/malformed.h"
#include "io/buffers.h"
#include "io/clean_memory.h"
#include "oracle.h"
#include "scan/census.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

// The clean both programs run, on valid and damaged databases, with the
// run's window and with windows that put edges inside records.
TEST(CleanImage, MatchesThePlainReference) {
  std::vector<gen::NamedDatabase> databases = gen::malformedDatabases();
  databases.push_back({"worked example", gen::generateDatabase(gen::workedExampleShape())});
  databases.push_back({"small", gen::generateDatabase(gen::smallShape(4))});
  for (const gen::NamedDatabase& db : databases) {
    // 0 keeps the window that allocateCleanMemory set up; the other lengths replace it.
    for (const int32_t window : {0, 1, 7, 250}) {
      std::vector<uint8_t> image = db.bytes;
      const auto length = static_cast<int32_t>(image.size());
      const ObjectCensus census =
          takeCensus(image.data(), length, countObjects(image.data(), length));
      CleanMemory memory;
      ASSERT_EQ(allocateCleanMemory(census, length, memory), CleanMemoryShortfall::kNone);
      if (window > 0) {
        // The length and the cells must change together: the clean passes both on as one text
        // window, and a length greater than the cells behind it would let the build write past the
        // array.
        memory.windowLength = window;
        memory.textWindow = allocateArray<TextCell>(textImageCells(window));
      }
      const int32_t filtered = cleanImage(image.data(), length, memory);
      image.resize(static_cast<size_t>(filtered));
      EXPECT_EQ(image, oracle::filtered(db.bytes.data(), db.bytes.size()))
          << db.name << ", window " << window;
    }
  }
}

}  // namespace
}  // namespace qrv
