/*
 * Compares the merged ranges of small sets of removed characters and ships, on an image of 10
 * bytes, with ranges written out by hand.
 */
#include "clean/removed_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tables.h"

namespace qrv {
namespace {

using test::Removed;

TEST(CollectRemovedRanges, MergedAscendingAndClipped) {
  using R = std::vector<ByteRange>;
  const auto eq = [](const R& a, const R& b) {
    // Sizes go first: this std::equal walks `b` as far as `a` reaches and would read past the end
    // of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
             return x.start == y.start && x.end == y.end;
           });
  };
  const struct {
    const char* name;
    // Records are given as offset and length, `expected` as start and end: {6, 2} comes out as {6,
    // 8}.
    std::vector<Removed> chars;
    std::vector<Removed> ships;
    R expected;
  } kCases[] = {
      {"none", {}, {}, {}},
      {"ships before characters come out in order", {{6, 2}}, {{1, 2}}, {{1, 3}, {6, 8}}},
      {"back to back become one", {{2, 2}}, {{4, 3}}, {{2, 7}}},
      {"nested", {{1, 8}}, {{3, 2}}, {{1, 9}}},
      {"overlapping", {{2, 4}}, {{4, 4}}, {{2, 8}}},
      {"a gap of one byte stays", {{0, 2}}, {{3, 1}}, {{0, 2}, {3, 4}}},
      {"empty and negative lengths", {{3, 0}}, {{5, -4}}, {}},
      {"clipped at both ends", {{-3, 5}}, {{8, 100}}, {{0, 2}, {8, 10}}},
      {"two tables interleaved",
       {{1, 2}, {6, 2}},
       {{0, 1}, {4, 1}, {9, 1}},
       {{0, 3}, {4, 5}, {6, 8}, {9, 10}}},
      {"later records inside an earlier one", {{1, 8}}, {{2, 1}, {5, 1}, {9, 1}}, {{1, 10}}},
      {"a removed record after a kept one", {{5, 2}, {7, 0}}, {{2, 1}, {8, -1}}, {{2, 3}, {5, 7}}},
  };
  // The length 10 sets the upper clip: {8, 100} ends at 10, while {-3, 5} ends at 2 and starts at
  // 0.
  for (const auto& c : kCases)
    EXPECT_TRUE(eq(test::removedRanges(10, c.chars, c.ships), c.expected)) << c.name;
}

}  // namespace
}  // namespace qrv
