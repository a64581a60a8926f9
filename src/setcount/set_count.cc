#include "setcount/set_count.h"

#include "clean/clean.h"
#include "stage/clean_again.h"
#include "stage/counted_header.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

constexpr InputStageTexts<SetCountCode> kInputStage =
    checkingInputStage(kSetCountCodes, SetCountCode::kDone, SetCountCode::kInputNotLoaded,
                       SetCountCode::kInputNotCleanable, setcounttext::kCannotReadInput,
                       refusal(SetCountCode::kInputChanged, stagetext::kOutputUntouched));

// The refusals an operator can act on, judged by name before anything is
// opened.
constexpr OutputTargetTexts<SetCountCode> kOutputTarget = {
    .passed = SetCountCode::kDone,
    .missing = refusal(SetCountCode::kOutputNotLoaded, setcounttext::kMissing),
    .ownFile = refusal(SetCountCode::kDone, {}),
    .isTheInput = refusal(SetCountCode::kOutputIsTheInput, setcounttext::kIsTheInput),
    .notAFile = refusal(SetCountCode::kOutputNotLoaded, stagetext::kOutputNotAFileNothingChanged),
    .unknown = refusal(SetCountCode::kOutputNotLoaded, setcounttext::kUnknown),
};

// What Qrvdata.out was found to be, when it is not the clean.
constexpr CertificationTable<SetCountCode> kCertification = certificationTable<SetCountCode>(
    kSetCountCodes,
    {
        .missing = refusal(SetCountCode::kOutputNotLoaded, setcounttext::kMissing),
        .isTheInput = refusal(SetCountCode::kOutputIsTheInput, setcounttext::kIsTheInput),
        .unusable = SetCountCode::kOutputNotLoaded,
        .notTheClean = SetCountCode::kOutputNotTheClean,
        .shorter = setcounttext::kOutputShorter,
        .longer = setcounttext::kOutputLonger,
        .differs = setcounttext::kOutputDiffers,
    });

constexpr OutputStageTexts<SetCountCode> kOutputStage = {
    .done = SetCountCode::kDone,
    .failed = refusal(SetCountCode::kNotWritten, setcounttext::kNotWrittenOtherCause),
    .failedForRoom = refusal(SetCountCode::kNotWritten, setcounttext::kNotWritten),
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
  const SetCountCode held = holdThisFolder(
      hold, refusal(SetCountCode::kInputNotLoaded, stagetext::kFolderInUse), SetCountCode::kDone);
  if (held != SetCountCode::kDone) return held;
  const SetCountCode refused = refuseOutputTarget(kOutputTarget);
  if (refused != SetCountCode::kDone) return refused;
  Input input;
  CleanAgain again;
  const SetCountCode cleaned = loadAndCleanAgain(
      kInputStage, stagetext::kCleaningAgain,
      refusal(SetCountCode::kNotWritten, stagetext::kNoMemoryForClean), input, again);
  if (cleaned != SetCountCode::kDone) return cleaned;
  const CleanedImage& clean = again.clean;
  uint8_t* const window = again.window.get();
  // Compared with the clean, its count bytes aside: they are what this run
  // sets.
  const Certification output =
      certifyFile(kOutputFileName, input.file.identity, {clean, nullptr, true}, window);
  const SetCountCode certified = reportCertification(input, output, clean.length, kCertification,
                                                     kInputStage.changed, SetCountCode::kDone);
  if (certified != SetCountCode::kDone) return certified;

  // The count settles on the clean's first bytes alone; the clean keeps the
  // input's header whole, as a record never starts in it.
  const CountedHeader header = settleCountedHeader(clean);
  if (!header.settled) {
    return failUnlessInputChanged(
        input, kInputStage.changed,
        refusal(SetCountCode::kNoCountAgrees, noCountAgreesLine(header.conflict)));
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
    return SetCountCode::kDone;
  }
  // Certified against the input as it was read: only true while it is so.
  const FileCheck change = inputChange(input);
  if (change.change != FileChange::kUnchanged) {
    return failForInputChange(change, kInputStage.changed);
  }
  say(setcounttext::kAlreadyRight);
  say(setcounttext::kDone);
  return SetCountCode::kDone;
}

SetCountCode runCountSetter() { return runFrame(setcounttext::kBanner, setCount); }

}  // namespace qrv
