#include "run/cleaner.h"

#include "clean/clean.h"
#include "stage/clean_memory.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

// A target that lets the run go on.
constexpr Refusal<ExitCode> kNotRefused = refusal(ExitCode::kSuccess, {});

constexpr InputStageTexts<ExitCode> kInputStage = {
    .passed = ExitCode::kSuccess,
    .inUse = refusal(ExitCode::kInputNotLoaded, stagetext::kInputInUse),
    .noMemory = refusal(ExitCode::kInputNotLoaded, cleantext::kNoMemoryForInput),
    .cannotRead = refusal(ExitCode::kInputNotLoaded, cleantext::kInputNotLoaded),
    .loaded = cleantext::kLoaded,
    .counting = cleantext::kCounting,
    .countMismatch = refusal(ExitCode::kCountMismatch, cleantext::kCountMismatch),
    .countsMatch = cleantext::kCountsMatch,
    .unaccounted = refusal(ExitCode::kObjectsUnaccounted, cleantext::kUnaccounted),
    .sorted = cleantext::kSorted,
    .changed = refusal(ExitCode::kInputChanged, stagetext::kOutputUntouched),
};

// What a failure leaves of Qrvdata.out is said as it stood before the run:
// "left as it was" only where there was one.
constexpr InputStageTexts<ExitCode> kInputStageNoOutput = [] {
  InputStageTexts<ExitCode> texts = kInputStage;
  texts.changed = refusal(ExitCode::kInputChanged, stagetext::kNoOutputLeft);
  return texts;
}();

// The refusals an operator can act on, judged by name before anything is
// touched.
constexpr OutputTargetTexts<ExitCode> kOutputTarget = {
    .passed = ExitCode::kSuccess,
    .missing = kNotRefused,
    .ownFile = kNotRefused,
    .isTheInput = refusal(ExitCode::kOutputStageFailed, cleantext::kOutputIsInput),
    .notAFile = refusal(ExitCode::kOutputStageFailed, cleantext::kOutputNotAFile),
    .unknown = refusal(ExitCode::kOutputStageFailed, cleantext::kOutputUnknown),
};

constexpr OutputStageTexts<ExitCode> kOutputStage = {
    .done = ExitCode::kSuccess,
    .failed = refusal(ExitCode::kOutputStageFailed, cleantext::kOutputNotWritten),
    .failedForRoom = refusal(ExitCode::kOutputStageFailed, cleantext::kOutputNotWritten),
    .changed = kInputStage.changed,
    .changedNoneLeft = refusal(ExitCode::kOutputStageFailed, stagetext::kNoOutputLeft),
    .what = stagetext::kTheClean,
    .asItWas = stagetext::kOutputUntouched,
    .removed = stagetext::kNoOutputLeft,
};

constexpr OutputStageTexts<ExitCode> kOutputStageNoOutput = [] {
  OutputStageTexts<ExitCode> texts = kOutputStage;
  texts.changed = kInputStageNoOutput.changed;
  texts.asItWas = stagetext::kNoOutputLeft;
  return texts;
}();

// An old Qrvdata.out beside a new database could pass for its clean: it
// goes before anything is written, and a failed run then leaves none.
constexpr OutputOptions kWriteOutput = {.oldGoesFirst = true};

// Cleans the input, writes "Qrvdata.out", reads it back and reports the new
// count, or a failure in `texts`.
ExitCode runCleaningStage(const Input& input, const OutputStageTexts<ExitCode>& texts) {
  say(cleantext::kCleaning);
  CleanMemory memory;
  switch (allocateCleanMemory(input.census, input.file.length, memory)) {
    case CleanMemoryShortfall::kNone:
      break;
    case CleanMemoryShortfall::kTables:
      return fail(refusal(ExitCode::kOutputStageFailed, cleantext::kNoMemoryForTables));
    case CleanMemoryShortfall::kTextWindow:
      return fail(refusal(ExitCode::kOutputStageFailed, cleantext::kNoMemoryForTextImage));
  }
  ByteBuffer window = allocateBytes(kReadBackWindowLength);
  if (!window) return fail(refusal(ExitCode::kOutputStageFailed, cleantext::kNoMemoryForReadBack));
  const ExitCode refused = refuseOutputTarget(kOutputTarget);
  if (refused != ExitCode::kSuccess) return refused;

  const CleanedImage clean = cleanImage(input.file.bytes, input.file.length, memory);
  const OutputResult written =
      writeCleanFile(input, clean, window.get(), kOutputFileName, kWriteOutput);
  if (written.step != SealStep::kSealed) return reportOutput(written, texts);
  say(cleantext::kGettingNewCount);
  say(cleantext::kNewCount, {{"count", written.objects}});
  say(cleantext::kDone);
  return ExitCode::kSuccess;
}

ExitCode runStages() {
  FolderHold hold;
  const ExitCode held = holdThisFolder(
      hold, refusal(ExitCode::kInputNotLoaded, stagetext::kFolderInUse), ExitCode::kSuccess);
  if (held != ExitCode::kSuccess) return held;
  const bool outputBefore = checkOutputTarget() != OutputTarget::kMissing;
  Input input;
  const ExitCode judged =
      loadAndJudgeInput(outputBefore ? kInputStage : kInputStageNoOutput, input);
  if (judged != ExitCode::kSuccess) return judged;
  return runCleaningStage(input, outputBefore ? kOutputStage : kOutputStageNoOutput);
}

}  // namespace

ExitCode runCleaner() { return runFrame(cleantext::kBanner, runStages); }

}  // namespace qrv
