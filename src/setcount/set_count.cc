#include "setcount/set_count.h"

#include "clean/clean.h"
#include "stage/clean_again.h"
#include "stage/counted_header.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

using Code = SetCountCode;
using Found = Certification::Found;

constexpr InputStageTexts<Code> kInputStage = checkingInputStage(
    Code::kDone, Code::kInputNotLoaded, Code::kInputNotCleanable, setcounttext::kCannotReadInput,
    refusal(Code::kInputChanged, stagetext::kOutputUntouched));

// The refusals an operator can act on, judged by name before anything is
// opened.
constexpr OutputTargetTexts<Code> kOutputTarget = {
    .passed = Code::kDone,
    .missing = refusal(Code::kOutputNotLoaded, setcounttext::kMissing),
    .ownFile = refusal(Code::kDone, {}),
    .isTheInput = refusal(Code::kOutputIsTheInput, setcounttext::kIsTheInput),
    .notAFile = refusal(Code::kOutputNotLoaded, stagetext::kOutputNotAFileNothingChanged),
    .unknown = refusal(Code::kOutputNotLoaded, setcounttext::kUnknown),
};

// What Qrvdata.out was found to be, when it is not the clean.
constexpr CertificationText<Code> kCertification[] = {
    {Found::kMissing, nullptr, refusal(Code::kOutputNotLoaded, setcounttext::kMissing), false},
    {Found::kCannotOpen, stagetext::kCannotOpenOutput,
     refusal(Code::kOutputNotLoaded, stagetext::kOutputUnreadable), false},
    {Found::kCannotLookAt, stagetext::kCannotLookAtOutput,
     refusal(Code::kOutputNotLoaded, stagetext::kOutputUnreadable), false},
    {Found::kNotAFile, nullptr,
     refusal(Code::kOutputNotLoaded, stagetext::kOutputNotAFileNothingChanged), false},
    {Found::kIsTheInput, nullptr, refusal(Code::kOutputIsTheInput, setcounttext::kIsTheInput),
     false},
    {Found::kCannotRead, stagetext::kCannotReadOutput,
     refusal(Code::kOutputNotLoaded, stagetext::kOutputUnreadable), true},
    {Found::kShorter, nullptr, refusal(Code::kOutputNotTheClean, setcounttext::kOutputShorter),
     true},
    {Found::kLonger, nullptr, refusal(Code::kOutputNotTheClean, setcounttext::kOutputLonger), true},
    {Found::kDiffers, nullptr, refusal(Code::kOutputNotTheClean, setcounttext::kOutputDiffers),
     true},
};

constexpr OutputStageTexts<Code> kOutputStage = {
    .done = Code::kDone,
    .failed = refusal(Code::kNotWritten, setcounttext::kNotWrittenOtherCause),
    .failedForRoom = refusal(Code::kNotWritten, setcounttext::kNotWritten),
    .changed = kInputStage.changed,
    .changedNoneLeft = kInputStage.changed,  // the old file never goes first here
    .what = stagetext::kTheClean,
    .asItWas = {},
    .removed = {},
};

// Qrvdata.out is replaced by its own clean with the count written; it stays
// until the new one is checked.
constexpr OutputOptions writeWithCount(const uint8_t* header) { return {.header = header}; }

// kNone stands for a clean shorter than a header, which a census that passed
// rules out: the tags of its fixed objects alone take more bytes than that.
const char* noCountAgreesLine(CountConflict conflict) {
  switch (conflict) {
    case CountConflict::kNone:
    case CountConflict::kPrefixFromByte1:
      break;
    case CountConflict::kPrefixFromByte2:
      return setcounttext::kNoCountAgreesPairs34;
    case CountConflict::kPrefixFromByte3:
      return setcounttext::kNoCountAgreesPair4;
  }
  return setcounttext::kNoCountAgreesPairs234;
}

}  // namespace

SetCountCode setCount() {
  FolderHold hold;
  const Code held =
      holdThisFolder(hold, refusal(Code::kInputNotLoaded, stagetext::kFolderInUse), Code::kDone);
  if (held != Code::kDone) return held;
  const Code refused = refuseOutputTarget(kOutputTarget);
  if (refused != Code::kDone) return refused;
  Input input;
  CleanAgain again;
  const Code cleaned =
      loadAndCleanAgain(kInputStage, stagetext::kCleaningAgain,
                        refusal(Code::kNotWritten, stagetext::kNoMemoryForClean), input, again);
  if (cleaned != Code::kDone) return cleaned;
  const CleanedImage& clean = again.clean;
  uint8_t* const window = again.window.get();
  // Compared with the clean, its count bytes aside: they are what this run
  // sets.
  const Certification output =
      certifyFile(kOutputFileName, input.file.identity, {clean, nullptr, true}, window);
  const Code certified = reportCertification(input, output, clean.length, kCertification,
                                             kInputStage.changed, Code::kDone);
  if (certified != Code::kDone) return certified;

  // The count settles on the clean's first bytes alone; the clean keeps the
  // input's header whole, as a record never starts in it.
  const CountedHeader header = settleCountedHeader(clean);
  if (!header.settled) {
    return failUnlessInputChanged(
        input, kInputStage.changed,
        refusal(Code::kNoCountAgrees, noCountAgreesLine(header.conflict)));
  }
  const int32_t count = header.count;
  say(setcounttext::kOutputCertified, {{"count", count}, {"header", output.headerCount}});
  if (count != output.headerCount) {
    say(setcounttext::kWriting, {{"count", count}});
    const OutputResult written =
        writeCleanFile(input, clean, window, kOutputFileName, writeWithCount(header.bytes));
    if (written.step != SealStep::kSealed) return reportOutput(written, kOutputStage);
    say(setcounttext::kChanged, {{"old", output.headerCount}, {"new", written.objects}});
    say(setcounttext::kDone);
    return Code::kDone;
  }
  // Certified against the input as it was read: only true while it is so.
  const FileCheck change = inputChange(input);
  if (change.change != FileChange::kUnchanged) {
    return failForInputChange(change, kInputStage.changed);
  }
  say(setcounttext::kAlreadyRight);
  say(setcounttext::kDone);
  return Code::kDone;
}

SetCountCode runCountSetter() { return runFrame(setcounttext::kBanner, setCount); }

}  // namespace qrv
