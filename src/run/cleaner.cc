#include "run/cleaner.h"

#include "clean/clean.h"
#include "io/clean_memory.h"
#include "io/frame.h"
#include "io/sealed_file.h"
#include "io/whole_file.h"
#include "scan/census.h"
#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {
namespace {

const char* inputChangeLine(FileChange change) {
  switch (change) {
    case FileChange::kUnchanged:
      break;
    case FileChange::kChanged:
      return msg::kInputChanged;
    case FileChange::kCutShort:
      return msg::kInputCutShort;
    case FileChange::kReplaced:
      return msg::kInputReplaced;
  }
  return "";
}

// A failure found after the input was loaded, unless the input changed
// meanwhile: then that is the cause, and the code is -1 while Qrvdata.out
// is untouched, -6 once it is gone.
ExitCode failUnlessInputChanged(const DatabaseImage& input, bool outputGone, ExitCode code,
                                std::string_view cause,
                                std::initializer_list<MessageValue> values = {}) {
  const FileChange change = checkFileUnchanged(kInputFileName, input);
  if (change == FileChange::kUnchanged) return fail(code, cause, values);
  say(inputChangeLine(change));
  return outputGone ? fail(ExitCode::kOutputStageFailed, msg::kNoOutputLeft)
                    : fail(ExitCode::kInputNotLoaded, msg::kOutputUntouched);
}

// Counts and accounts the objects of the input. Returns kSuccess with
// `census` filled, or the code of the failure it reported.
ExitCode runCensusStage(const DatabaseImage& input, int32_t headerCount, ObjectCensus& census) {
  const uint8_t* bytes = input.bytes;
  say(msg::kCounting);
  census = takeCensus(bytes, input.length);
  const int32_t total = census.total;
  say(msg::kFileCount, {{"count", total}});
  if (total != headerCount) {
    return failUnlessInputChanged(input, false, ExitCode::kCountMismatch, msg::kCountMismatch,
                                  {{"found", total}, {"header", headerCount}});
  }
  say(msg::kCountsMatch);
  if (census.unaccounted != 0) {
    return failUnlessInputChanged(input, false, ExitCode::kObjectsUnaccounted, msg::kUnaccounted,
                                  {{"unaccounted", census.unaccounted}});
  }
  say(msg::kSorted);
  return ExitCode::kSuccess;
}

// The refusals an operator can act on, judged by name before anything is
// touched.
ExitCode refuseOutputTarget() {
  switch (checkOutputTarget()) {
    case OutputTarget::kMissing:
    case OutputTarget::kOwnFile:
      return ExitCode::kSuccess;
    case OutputTarget::kIsTheInput:
      return fail(ExitCode::kOutputStageFailed, msg::kOutputIsInput);
    case OutputTarget::kNotAFile:
      return fail(ExitCode::kOutputStageFailed, msg::kOutputNotAFile);
    case OutputTarget::kUnknown:
      return fail(ExitCode::kOutputStageFailed, msg::kOutputUnknown);
  }
  return ExitCode::kSuccess;
}

// Cleans the input, writes "Qrvdata.out", reads it back and reports the new
// count.
ExitCode runCleaningStage(const DatabaseImage& input, const ObjectCensus& census) {
  say(msg::kCleaning);
  CleanMemory memory;
  switch (allocateCleanMemory(census, input.length, memory)) {
    case CleanMemoryShortfall::kNone:
      break;
    case CleanMemoryShortfall::kTables:
      return fail(ExitCode::kOutputStageFailed, msg::kNoMemoryForTables);
    case CleanMemoryShortfall::kTextWindow:
      return fail(ExitCode::kOutputStageFailed, msg::kNoMemoryForTextImage);
  }
  ByteBuffer window = allocateBytes(kReadBackWindowLength);
  if (!window) return fail(ExitCode::kOutputStageFailed, msg::kNoMemoryForReadBack);
  const ExitCode refused = refuseOutputTarget();
  if (refused != ExitCode::kSuccess) return refused;

  const CleanedImage clean = cleanImage(input.bytes, input.length, memory);
  // A change found now costs nothing: the old output still stands.
  const FileChange change = checkFileUnchanged(kInputFileName, input);
  if (change != FileChange::kUnchanged) {
    say(inputChangeLine(change));
    return fail(ExitCode::kInputNotLoaded, msg::kOutputUntouched);
  }
  // From here on a failed run leaves no Qrvdata.out at all: an old one
  // beside a new database could pass for its clean.
  if (!removeName(kOutputFileName)) {
    return fail(ExitCode::kOutputStageFailed, msg::kCannotRemoveOldOutput);
  }
  int32_t newCount = 0;
  // The clean is of the input as it was read: it may take the output's name
  // only while nobody has written, cut or replaced that input since.
  const auto inputUnchanged = [&] {
    return checkFileUnchanged(kInputFileName, input) == FileChange::kUnchanged;
  };
  if (sealNewFile(kOutputFileName, clean, window.get(), kReadBackWindowLength, newCount,
                  inputUnchanged) != Sealed::kSealed) {
    return failUnlessInputChanged(input, true, ExitCode::kOutputStageFailed, msg::kCannotOpen);
  }
  say(msg::kGettingNewCount);
  say(msg::kNewCount, {{"count", newCount}});
  say(msg::kDone);
  return ExitCode::kSuccess;
}

ExitCode runStages() {
  DatabaseImage input;
  switch (loadDatabaseFile(kInputFileName, input)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kOutOfMemory:
      return fail(ExitCode::kInputNotLoaded, msg::kNoMemoryForInput);
    case LoadResult::kInUse:
      return fail(ExitCode::kInputNotLoaded, msg::kInputInUse);
    case LoadResult::kCannotRead:
      return fail(ExitCode::kInputNotLoaded, msg::kCannotOpen);
  }
  say(msg::kLoaded);
  const int32_t headerCount = readHeaderObjectCount(input.bytes, input.length);
  say(msg::kHeaderCount, {{"count", headerCount}});
  ObjectCensus census;
  const ExitCode code = runCensusStage(input, headerCount, census);
  return code == ExitCode::kSuccess ? runCleaningStage(input, census) : code;
}

}  // namespace

ExitCode runCleaner() { return runFrame(msg::kBanner, runStages); }

}  // namespace qrv
