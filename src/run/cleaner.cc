#include "run/cleaner.h"

#include "clean/clean.h"
#include "io/frame.h"
#include "io/sealed_file.h"
#include "stage/clean_memory.h"
#include "stage/cleaned_output.h"
#include "stage/input.h"

namespace qrv {
namespace {

using Code = ExitCode;

constexpr InputStageTexts<Code> kInputStage = {
    .passed = Code::kSuccess,
    .inUse = {Code::kInputNotLoaded, stagetext::kInputInUse},
    .noMemory = {Code::kInputNotLoaded, cleantext::kNoMemoryForInput},
    .cannotRead = {Code::kInputNotLoaded, cleantext::kInputNotLoaded},
    .loaded = cleantext::kLoaded,
    .counting = cleantext::kCounting,
    .countMismatch = {Code::kCountMismatch, cleantext::kCountMismatch},
    .countsMatch = cleantext::kCountsMatch,
    .unaccounted = {Code::kObjectsUnaccounted, cleantext::kUnaccounted},
    .sorted = cleantext::kSorted,
    .changed = {Code::kInputNotLoaded, stagetext::kOutputUntouched},
};

// Qrvdata.sds moved once the old Qrvdata.out was gone.
constexpr Refusal<Code> kChangedWithoutOutput = {Code::kOutputStageFailed,
                                                 stagetext::kNoOutputLeft};

// The refusals an operator can act on, judged by name before anything is
// touched.
Code refuseOutputTarget() {
  switch (checkOutputTarget()) {
    case OutputTarget::kMissing:
    case OutputTarget::kOwnFile:
      return Code::kSuccess;
    case OutputTarget::kIsTheInput:
      return fail(Code::kOutputStageFailed, cleantext::kOutputIsInput);
    case OutputTarget::kNotAFile:
      return fail(Code::kOutputStageFailed, cleantext::kOutputNotAFile);
    case OutputTarget::kUnknown:
      return fail(Code::kOutputStageFailed, cleantext::kOutputUnknown);
  }
  return Code::kSuccess;
}

// What a sealing that stopped says: a moved Qrvdata.sds first, as the cause
// of whatever else went wrong; else the step and the system's reason, and
// what that left of Qrvdata.out.
Code failSealing(const Input& input, const Sealed& sealed) {
  const Refusal<Code> changed = sealed.finalRemoved ? kChangedWithoutOutput : kInputStage.changed;
  return failUnlessInputChanged(
      input, changed, {Code::kOutputStageFailed, cleantext::kOutputNotWritten}, [&sealed] {
        sayWhySealingStopped(sealed);
        say(sealed.finalRemoved ? stagetext::kNoOutputLeft : stagetext::kOutputUntouched);
      });
}

// Cleans the input, writes "Qrvdata.out", reads it back and reports the new
// count.
Code runCleaningStage(const Input& input) {
  say(cleantext::kCleaning);
  CleanMemory memory;
  switch (allocateCleanMemory(input.census, input.file.length, memory)) {
    case CleanMemoryShortfall::kNone:
      break;
    case CleanMemoryShortfall::kTables:
      return fail(Code::kOutputStageFailed, cleantext::kNoMemoryForTables);
    case CleanMemoryShortfall::kTextWindow:
      return fail(Code::kOutputStageFailed, cleantext::kNoMemoryForTextImage);
  }
  ByteBuffer window = allocateBytes(kReadBackWindowLength);
  if (!window) return fail(Code::kOutputStageFailed, cleantext::kNoMemoryForReadBack);
  const Code refused = refuseOutputTarget();
  if (refused != Code::kSuccess) return refused;

  const CleanedImage clean = cleanImage(input.file.bytes, input.file.length, memory);
  CleanOutput output{{clean}};
  SealedContent content = cleanContent(output);
  // An old Qrvdata.out beside a new database could pass for its clean: it
  // goes before anything is written, and a failed run then leaves none.
  content.finalGoesFirst = true;
  // The clean is of the input as it was read: the old output may go, and
  // the new one take its name, only while nobody has written, cut or
  // replaced that input since.
  content.stillTrue = inputStillStands(input);
  const Sealed sealed = sealNewFile(kOutputFileName, content, window.get(), kReadBackWindowLength);
  if (sealed.step != SealStep::kSealed) return failSealing(input, sealed);
  say(cleantext::kGettingNewCount);
  say(cleantext::kNewCount, {{"count", output.check.objects}});
  say(cleantext::kDone);
  return Code::kSuccess;
}

Code runStages() {
  Input input;
  const Code judged = loadAndJudgeInput(kInputStage, input);
  return judged == Code::kSuccess ? runCleaningStage(input) : judged;
}

}  // namespace

ExitCode runCleaner() { return runFrame(cleantext::kBanner, runStages); }

}  // namespace qrv
