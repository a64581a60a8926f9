#include "run/stages.h"

#include <algorithm>

#include "clean/filtered_image.h"
#include "clean/judge.h"
#include "clean/removed_ranges.h"
#include "run/buffers.h"
#include "run/console.h"
#include "run/input_file.h"
#include "run/messages.h"
#include "run/output_file.h"
#include "run/wait_for_key.h"
#include "scan/census.h"
#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

ExitCode fail(ExitCode code, const char* cause, const char* errorLine) {
  say(cause);
  say(errorLine);
  return code;
}

// Counts and accounts the objects of the input. Returns kSuccess with
// `census` filled, or the code of the failure it reported.
ExitCode runCensusStage(const DatabaseImage& input, int32_t headerCount, ObjectCensus& census) {
  const uint8_t* bytes = input.bytes.get();
  say(msg::kCounting);
  const int32_t total = countObjects(bytes, input.length);
  say(msg::kFileCount, {{"count", total}});
  if (total != headerCount) {
    say(msg::kCountMismatch, {{"found", total}, {"header", headerCount}});
    say(msg::kError3);
    return kCountMismatch;
  }
  say(msg::kCountsMatch);
  census = takeCensus(bytes, input.length, total);
  if (census.unaccounted != 0) {
    say(msg::kUnaccounted, {{"unaccounted", census.unaccounted}});
    say(msg::kError4);
    return kObjectsUnaccounted;
  }
  say(msg::kSorted);
  return kSuccess;
}

// Judges the records, writes "Qrvdata.out", reads it back and reports the new
// count. Consumes the input: its buffer ends up holding the filtered image.
ExitCode runCleaningStage(DatabaseImage& input, const ObjectCensus& census) {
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
  std::unique_ptr<TextCell[]> textWindow = allocateArray<TextCell>(textImageCells(window));
  if (!textWindow) return fail(kOutputNotReadBack, msg::kNoMemoryForTextImage, msg::kError6);
  // The filtered image is assembled in place at the front of the input's
  // buffer: memory touched for the first time costs more than any pass over
  // it. All memory is had before the output is emptied.
  ByteBuffer readBackBuffer = allocateBytes(filteredLength);
  if (!readBackBuffer) return fail(kOutputNotReadBack, msg::kNoMemoryForReadBack, msg::kError6);
  uint8_t* filtered = input.bytes.get();
  uint8_t* readBack = readBackBuffer.get();

  switch (checkOutputTarget()) {
    case OutputTarget::kMissing:
    case OutputTarget::kOwnFile:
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
  say(msg::kNewCount, {{"count", countObjects(readBack, filteredLength)}});
  say(msg::kDone);
  return kSuccess;
}

ExitCode runStages() {
  DatabaseImage input;
  switch (loadDatabaseImage(input)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kOutOfMemory:
      return fail(kInputNotLoaded, msg::kNoMemoryForInput, msg::kError1);
    case LoadResult::kCannotRead:
      return fail(kInputNotLoaded, msg::kCannotOpen, msg::kError1);
  }
  say(msg::kLoaded);
  const int32_t headerCount = readHeaderObjectCount(input.bytes.get(), input.length);
  say(msg::kHeaderCount, {{"count", headerCount}});
  ObjectCensus census;
  const ExitCode code = runCensusStage(input, headerCount, census);
  return code == kSuccess ? runCleaningStage(input, census) : code;
}

}  // namespace

ExitCode runCleaner() {
  say(msg::kBanner);
  const ExitCode code = runStages();
  say(msg::kPressAnyKey);
  waitForKey();
  return code;
}

}  // namespace qrv
