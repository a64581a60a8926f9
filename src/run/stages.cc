#include "run/stages.h"

#include <algorithm>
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
  std::unique_ptr<OwnerKey[]> keptKeys = allocateArray<OwnerKey>(census.servCharacterCount);
  std::unique_ptr<ByteRange[]> ranges =
      allocateArray<ByteRange>(int64_t{census.servCharacterCount} + census.shipCount);
  if (!allocateTable(characters, census.servCharacterCount) ||
      !allocateTable(ships, census.shipCount) || !keptKeys || !ranges) {
    return fail(kOutputNotReadBack, msg::kNoMemoryForTables, msg::kError6);
  }

  judgeRecords(input.bytes.get(), length, characters, ships, keptKeys.get());
  const int32_t rangeCount = collectRemovedRanges(length, characters, ships, ranges.get());
  // Where removed records overlap, their shared bytes leave once.
  const auto filteredLength =
      static_cast<int32_t>(length - removedByteCount(ranges.get(), rangeCount));

  const int32_t window = std::min(length, kTextWindowLength);
  std::unique_ptr<char[]> textWindow = allocateArray<char>(textImageSize(window));
  if (!textWindow) return fail(kOutputNotReadBack, msg::kNoMemoryForTextImage, msg::kError6);
  // The filtered image is assembled in place at the front of the input's
  // buffer, and the output is read back right after it: memory touched for
  // the first time costs more than any pass over it. All memory is had
  // before the output is emptied.
  if (!growBytes(input.bytes, std::max<int64_t>(length, int64_t{filteredLength} * 2))) {
    return fail(kOutputNotReadBack, msg::kNoMemoryForReadBack, msg::kError6);
  }
  uint8_t* filtered = input.bytes.get();
  uint8_t* readBack = filtered + filteredLength;

  switch (checkOutputTarget()) {
    case OutputTarget::kWritable:
      break;
    case OutputTarget::kIsTheInput:
      return fail(kOutputNotReadBack, msg::kOutputIsInput, msg::kError6);
    case OutputTarget::kNotAFile:
      return fail(kOutputNotReadBack, msg::kOutputNotAFile, msg::kError6);
    case OutputTarget::kUnknown:
      return fail(kOutputNotReadBack, msg::kOutputUnknown, msg::kError6);
  }
  std::ofstream out;
  if (!openFilteredDatabase(out)) return fail(kOutputNotReadBack, msg::kCannotOpen, msg::kError6);
  filterImageInPlace(filtered, length, ranges.get(), rangeCount, textWindow.get(), window);
  input.length = 0;
  if (!writeFilteredDatabase(out, filtered, filteredLength)) {
    return fail(kOutputNotReadBack, msg::kCannotOpen, msg::kError6);
  }
  // A file that does not hold what was written (a device that swallows
  // writes, another program) must never be reported as a good database.
  if (readBackFilteredDatabase(filtered, filteredLength, readBack) != ReadBack::kMatches) {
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
