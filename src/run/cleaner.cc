#include "run/cleaner.h"

#include "clean/clean.h"
#include "stage/clean_memory.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

using Code = ExitCode;

constexpr Refusal<Code> refusal(Code code, std::string_view cause) {
  return {code, cause, errorLine(code)};
}

constexpr Refusal<Code> kGoOn = refusal(Code::kSuccess, {});

constexpr InputStageTexts<Code> kInputStage = {
    .passed = Code::kSuccess,
    .inUse = refusal(Code::kInputNotLoaded, stagetext::kInputInUse),
    .noMemory = refusal(Code::kInputNotLoaded, cleantext::kNoMemoryForInput),
    .cannotRead = refusal(Code::kInputNotLoaded, cleantext::kInputNotLoaded),
    .loaded = cleantext::kLoaded,
    .counting = cleantext::kCounting,
    .countMismatch = refusal(Code::kCountMismatch, cleantext::kCountMismatch),
    .countsMatch = cleantext::kCountsMatch,
    .unaccounted = refusal(Code::kObjectsUnaccounted, cleantext::kUnaccounted),
    .sorted = cleantext::kSorted,
    .changed = refusal(Code::kInputChanged, stagetext::kOutputUntouched),
};

// The refusals an operator can act on, judged by name before anything is
// touched.
constexpr OutputTargetTexts<Code> kOutputTarget = {
    .passed = Code::kSuccess,
    .missing = kGoOn,
    .ownFile = kGoOn,
    .isTheInput = refusal(Code::kOutputStageFailed, cleantext::kOutputIsInput),
    .notAFile = refusal(Code::kOutputStageFailed, cleantext::kOutputNotAFile),
    .unknown = refusal(Code::kOutputStageFailed, cleantext::kOutputUnknown),
};

constexpr OutputStageTexts<Code> kOutputStage = {
    .done = Code::kSuccess,
    .failed = refusal(Code::kOutputStageFailed, cleantext::kOutputNotWritten),
    .failedForRoom = refusal(Code::kOutputStageFailed, cleantext::kOutputNotWritten),
    .changed = kInputStage.changed,
    .changedNoneLeft = refusal(Code::kOutputStageFailed, stagetext::kNoOutputLeft),
    .asItWas = stagetext::kOutputUntouched,
    .removed = stagetext::kNoOutputLeft,
};

// An old Qrvdata.out beside a new database could pass for its clean: it
// goes before anything is written, and a failed run then leaves none.
constexpr OutputOptions kWriteOutput = {.oldGoesFirst = true};

// Cleans the input, writes "Qrvdata.out", reads it back and reports the new
// count.
Code runCleaningStage(const Input& input) {
  say(cleantext::kCleaning);
  CleanMemory memory;
  switch (allocateCleanMemory(input.census, input.file.length, memory)) {
    case CleanMemoryShortfall::kNone:
      break;
    case CleanMemoryShortfall::kTables:
      return fail(refusal(Code::kOutputStageFailed, cleantext::kNoMemoryForTables));
    case CleanMemoryShortfall::kTextWindow:
      return fail(refusal(Code::kOutputStageFailed, cleantext::kNoMemoryForTextImage));
  }
  ByteBuffer window = allocateBytes(kReadBackWindowLength);
  if (!window) return fail(refusal(Code::kOutputStageFailed, cleantext::kNoMemoryForReadBack));
  const Code refused = refuseOutputTarget(kOutputTarget);
  if (refused != Code::kSuccess) return refused;

  const CleanedImage clean = cleanImage(input.file.bytes, input.file.length, memory);
  const OutputResult written =
      writeCleanFile(input, clean, window.get(), kOutputFileName, kWriteOutput);
  if (written.step != SealStep::kSealed) return reportOutput(written, kOutputStage);
  say(cleantext::kGettingNewCount);
  say(cleantext::kNewCount, {{"count", written.objects}});
  say(cleantext::kDone);
  return Code::kSuccess;
}

Code runStages() {
  const Code held =
      holdThisFolder(refusal(Code::kInputNotLoaded, stagetext::kFolderInUse), Code::kSuccess);
  if (held != Code::kSuccess) return held;
  Input input;
  const Code judged = loadAndJudgeInput(kInputStage, input);
  return judged == Code::kSuccess ? runCleaningStage(input) : judged;
}

}  // namespace

ExitCode runCleaner() { return runFrame(cleantext::kBanner, runStages); }

}  // namespace qrv
