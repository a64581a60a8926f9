#include "run/cleaner.h"

#include "clean/clean.h"
#include "stage/clean_memory.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

using Code = ExitCode;

// A target that lets the run go on.
constexpr Refusal<Code> kNotRefused = refusal(Code::kSuccess, {});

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

// What a failure leaves of Qrvdata.out is said as it stood before the run:
// "left as it was" only where there was one.
constexpr InputStageTexts<Code> kInputStageNoOutput = [] {
  InputStageTexts<Code> texts = kInputStage;
  texts.changed = refusal(Code::kInputChanged, stagetext::kNoOutputLeft);
  return texts;
}();

// The refusals an operator can act on, judged by name before anything is
// touched.
constexpr OutputTargetTexts<Code> kOutputTarget = {
    .passed = Code::kSuccess,
    .missing = kNotRefused,
    .ownFile = kNotRefused,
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
    .what = stagetext::kTheClean,
    .asItWas = stagetext::kOutputUntouched,
    .removed = stagetext::kNoOutputLeft,
};

constexpr OutputStageTexts<Code> kOutputStageNoOutput = [] {
  OutputStageTexts<Code> texts = kOutputStage;
  texts.changed = kInputStageNoOutput.changed;
  texts.asItWas = stagetext::kNoOutputLeft;
  return texts;
}();

// An old Qrvdata.out beside a new database could pass for its clean: it
// goes before anything is written, and a failed run then leaves none.
constexpr OutputOptions kWriteOutput = {.oldGoesFirst = true};

// Cleans the input, writes "Qrvdata.out", reads it back and reports the new
// count, or a failure in `texts`.
Code runCleaningStage(const Input& input, const OutputStageTexts<Code>& texts) {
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
  if (written.step != SealStep::kSealed) return reportOutput(written, texts);
  say(cleantext::kGettingNewCount);
  say(cleantext::kNewCount, {{"count", written.objects}});
  say(cleantext::kDone);
  return Code::kSuccess;
}

Code runStages() {
  FolderHold hold;
  const Code held =
      holdThisFolder(hold, refusal(Code::kInputNotLoaded, stagetext::kFolderInUse), Code::kSuccess);
  if (held != Code::kSuccess) return held;
  const bool outputBefore = checkOutputTarget() != OutputTarget::kMissing;
  Input input;
  const Code judged = loadAndJudgeInput(outputBefore ? kInputStage : kInputStageNoOutput, input);
  if (judged != Code::kSuccess) return judged;
  return runCleaningStage(input, outputBefore ? kOutputStage : kOutputStageNoOutput);
}

}  // namespace

ExitCode runCleaner() { return runFrame(cleantext::kBanner, runStages); }

}  // namespace qrv
