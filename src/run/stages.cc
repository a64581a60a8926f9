#include "run/stages.h"

#include <cstring>
#include <iostream>

#include "clean/filtered_image.h"
#include "clean/removal.h"
#include "run/messages.h"
#include "run/record_tables.h"
#include "run/wait_for_key.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

// Each message is flushed so an operator sees it before the next step runs.
void say(const char* text) { std::cout << text << std::flush; }

int fail(int code, const char* cause, const char* errorLine) {
  if (cause != nullptr) say(cause);
  say(errorLine);
  return code;
}

}  // namespace

int runCensusStage(const DatabaseImage& input, int32_t headerCount, ObjectCensus& census) {
  const uint8_t* bytes = input.bytes.get();
  say(msg::kCounting);
  const int32_t total = countObjects(bytes, input.length);
  std::cout << msg::kFileCount << total << '\n' << std::flush;
  if (total != headerCount) {
    std::cout << msg::kMismatchFound << total << msg::kMismatchBut << msg::kMismatchHeader
              << headerCount << msg::kMismatchObjects << msg::kMismatchChangeTo << total
              << msg::kMismatchBefore;
    return fail(kCountMismatch, nullptr, msg::kError3);
  }
  say(msg::kCountsMatch);
  say(msg::kSorting);
  census = takeCensus(bytes, input.length, total);
  if (census.unaccounted != 0) {
    std::cout << msg::kUnaccountedStart << census.unaccounted << msg::kUnaccountedRest;
    return fail(kObjectsUnaccounted, nullptr, msg::kError4);
  }
  say(msg::kSorted);
  return kSuccess;
}

int runCleaningStage(DatabaseImage& input, const ObjectCensus& census) {
  const int32_t length = input.length;
  say(msg::kCleaning);

  RecordTable characters;
  RecordTable ships;
  std::unique_ptr<int32_t[]> keptKeySlots =
      allocateArray<int32_t>(keptKeySlotCount(census.servCharacterCount));
  if (!allocateTable(characters, census.servCharacterCount) ||
      !allocateTable(ships, census.shipCount) || !keptKeySlots) {
    return fail(kOutputNotReadBack, msg::kNoMemoryForTables, msg::kError6);
  }

  judgeRecords(input.bytes.get(), length, characters, ships, keptKeySlots.get());

  // The input's buffer grows into the text image and then, assembled in
  // place, holds the filtered image at its front and the read-back image
  // right after it: memory touched for the first time costs more than any
  // pass over it. The records are all read by now; the input is not needed
  // as bytes again.
  if (!growBytes(input.bytes, textImageSize(length))) {
    return fail(kOutputNotReadBack, msg::kNoMemoryForTextImage, msg::kError6);
  }
  char* textImage = reinterpret_cast<char*>(input.bytes.get());
  buildTextImage(input.bytes.get(), textImage, length);
  input.length = 0;
  // The filtered length is what the marking leaves: where removed records
  // overlap, their shared bytes leave once.
  const int32_t removed = markRemovedRecords(
      textImage, length, characters.flags.get(), ships.flags.get(), characters.count, ships.count,
      characters.offsets.get(), ships.offsets.get(), characters.lengths.get(), ships.lengths.get());
  const int32_t filteredLength = length - removed;
  auto* filtered = reinterpret_cast<uint8_t*>(textImage);
  uint8_t* readBack = filtered + filteredLength;

  std::ofstream out;
  if (!openFilteredDatabase(out)) return fail(kOutputNotReadBack, msg::kCannotOpen, msg::kError6);
  assembleFilteredImage(textImage, length, filtered, filteredLength);
  if (!writeFilteredDatabase(out, filtered, filteredLength)) {
    return fail(kOutputNotReadBack, msg::kCannotOpen, msg::kError6);
  }
  // A file that does not hold what was written (a device that swallows
  // writes, another program) must never be reported as a good database.
  if (readBackFilteredDatabase(filteredLength, readBack) != LoadResult::kLoaded ||
      std::memcmp(readBack, filtered, static_cast<size_t>(filteredLength)) != 0) {
    return fail(kOutputNotReadBack, msg::kCannotOpen, msg::kError6);
  }

  say(msg::kGettingNewCount);
  const int32_t newCount = countObjects(readBack, filteredLength);
  std::cout << msg::kNewCount << newCount << '\n';
  say(msg::kDone);
  return kSuccess;
}

int runCleaner() {
  say(msg::kBanner);
  std::cout << '\n' << std::flush;

  DatabaseImage input;
  int code = kSuccess;
  const LoadResult loaded = loadDatabaseImage(input);
  if (loaded == LoadResult::kOutOfMemory) {
    code = fail(kInputNotLoaded, msg::kNoMemoryForInput, msg::kError1);
  } else if (loaded != LoadResult::kLoaded) {
    code = fail(kInputNotLoaded, msg::kCannotOpen, msg::kError1);
  } else {
    say(msg::kOpened);
    say(msg::kReading);
    const int32_t headerCount = readHeaderObjectCount(input);
    std::cout << msg::kHeaderCount << headerCount << '\n' << std::flush;
    ObjectCensus census;
    code = runCensusStage(input, headerCount, census);
    if (code == kSuccess) code = runCleaningStage(input, census);
  }
  waitForKey();
  return code;
}

}  // namespace qrv
