#include "setcount/set_count.h"

#include "clean/clean.h"
#include "io/frame.h"
#include "io/sealed_file.h"
#include "stage/clean_memory.h"
#include "stage/cleaned_output.h"
#include "stage/input.h"

namespace qrv {
namespace {

using Code = SetCountCode;

constexpr InputStageTexts<Code> kInputStage = {
    .passed = Code::kDone,
    .inUse = {Code::kInputNotLoaded, stagetext::kInputInUse},
    .noMemory = {Code::kInputNotLoaded, setcounttext::kNoMemoryForInput},
    .cannotRead = {Code::kInputNotLoaded, setcounttext::kCannotReadInput},
    .loaded = setcounttext::kInputLoaded,
    .counting = {},
    .countMismatch = {Code::kInputNotCleanable, setcounttext::kInputCountMismatch},
    .countsMatch = {},
    .unaccounted = {Code::kInputNotCleanable, setcounttext::kInputUnaccounted},
    .sorted = {},
    .changed = {Code::kInputChanged, stagetext::kOutputUntouched},
};

// Every failure after the load names a moved Qrvdata.sds as its cause first.
Code failUnlessInputChanged(const Input& input, Code code, std::string_view cause,
                            std::initializer_list<MessageValue> values = {}) {
  return qrv::failUnlessInputChanged(input, kInputStage.changed, {code, cause}, values);
}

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

// The refusals an operator can act on, judged by name before anything is
// opened.
Code refuseOutputTarget() {
  switch (checkOutputTarget()) {
    case OutputTarget::kOwnFile:
      return Code::kDone;
    case OutputTarget::kMissing:
      return fail(Code::kOutputNotLoaded, setcounttext::kMissing);
    case OutputTarget::kNotAFile:
      return fail(Code::kOutputNotLoaded, setcounttext::kNotAFile);
    case OutputTarget::kUnknown:
      return fail(Code::kOutputNotLoaded, setcounttext::kUnknown);
    case OutputTarget::kIsTheInput:
      return fail(Code::kOutputIsTheInput, setcounttext::kIsTheInput);
  }
  return Code::kDone;
}

// Compares Qrvdata.out, through the handle it is read by, with the clean,
// its count bytes aside, and gives its header's count.
Code certifyOutput(const Input& input, const CleanedImage& clean, uint8_t* window,
                   int32_t& outputCount) {
  FileKind failure = FileKind::kMissing;
  const FileHandle file = openForReading(kOutputFileName, failure);
  if (!isOpen(file)) {
    if (failure == FileKind::kMissing) return fail(Code::kOutputNotLoaded, setcounttext::kMissing);
    sayFileFailure(stagetext::kCannotOpenOutput, lastFileError());
    return fail(Code::kOutputNotLoaded, setcounttext::kCannotReadOutput);
  }
  const FileIdentity output = describeOpenFile(file);
  Comparison same{Comparison::kCannotRead};
  uint8_t header[kHeaderLength] = {};
  const bool isInput = sameFile(output, input.file.identity);
  if (output.kind == FileKind::kRegular && !isInput) {
    same = compareFileWith(file, {clean, nullptr, true}, window, kReadBackWindowLength);
    if (same.kind == Comparison::kSame &&
        (!rewindFile(file) || readFromFile(file, header, kHeaderLength) != kHeaderLength)) {
      same = {Comparison::kCannotRead, 0, 0, lastFileError()};
    }
  }
  closeFile(file);
  if (output.kind != FileKind::kRegular)
    return fail(Code::kOutputNotLoaded, setcounttext::kNotAFile);
  if (isInput) return fail(Code::kOutputIsTheInput, setcounttext::kIsTheInput);
  const auto at = static_cast<int32_t>(same.at);
  switch (same.kind) {
    case Comparison::kSame:
      break;
    case Comparison::kCannotRead:
      return qrv::failUnlessInputChanged(
          input, kInputStage.changed, {Code::kOutputNotLoaded, setcounttext::kCannotReadOutput},
          [&same] { sayFileFailure(stagetext::kCannotReadOutput, same.error); });
    case Comparison::kShorter:
      return failUnlessInputChanged(input, Code::kOutputNotTheClean, setcounttext::kOutputShorter,
                                    {{"length", at}, {"expected", clean.length}});
    case Comparison::kLonger:
      return failUnlessInputChanged(input, Code::kOutputNotTheClean, setcounttext::kOutputLonger,
                                    {{"expected", clean.length}});
    case Comparison::kDiffers:
      return failUnlessInputChanged(input, Code::kOutputNotTheClean, setcounttext::kOutputDiffers,
                                    {{"offset", at}});
  }
  outputCount = readHeaderObjectCount(header, kHeaderLength);
  return Code::kDone;
}

// Writes the clean with its settled `header` over Qrvdata.out and says so.
Code writeCounted(const Input& input, const CleanedImage& clean, const uint8_t* header,
                  uint8_t* window, int32_t outputCount) {
  CleanOutput output{{clean, header}};
  SealedContent content = cleanContent(output);
  content.stillTrue = inputStillStands(input);
  const Sealed sealed = sealNewFile(kOutputFileName, content, window, kReadBackWindowLength);
  if (sealed.step != SealStep::kSealed) {
    return qrv::failUnlessInputChanged(input, kInputStage.changed,
                                       {Code::kNotWritten, setcounttext::kNotWritten},
                                       [&sealed] { sayWhySealingStopped(sealed); });
  }
  say(setcounttext::kChanged, {{"old", outputCount}, {"new", output.check.objects}});
  say(setcounttext::kDone);
  return Code::kDone;
}

}  // namespace

SetCountCode setCount() {
  const Code refused = refuseOutputTarget();
  if (refused != Code::kDone) return refused;
  Input input;
  const Code judged = loadAndJudgeInput(kInputStage, input);
  if (judged != Code::kDone) return judged;

  say(setcounttext::kCleaningAgain);
  CleanMemory memory;
  ByteBuffer window = allocateBytes(kReadBackWindowLength);
  if (allocateCleanMemory(input.census, input.file.length, memory) != CleanMemoryShortfall::kNone ||
      !window) {
    return fail(Code::kNotWritten, setcounttext::kNoMemoryForClean);
  }
  const CleanedImage clean = cleanImage(input.file.bytes, input.file.length, memory);
  int32_t outputCount = 0;
  const Code certified = certifyOutput(input, clean, window.get(), outputCount);
  if (certified != Code::kDone) return certified;

  // The count settles on the clean's first bytes alone, the rest counted
  // once; the clean keeps the input's header whole, as a record never starts
  // in it.
  const int32_t found = countCleanObjects(clean);
  uint8_t header[kCountNeighbourhood] = {};
  const int32_t headerBytes = copyCleanStart(clean, header, kCountNeighbourhood);
  if (clean.length < kHeaderLength || !settleHeaderObjectCount(header, headerBytes, found)) {
    const CountConflict conflict = clean.length < kHeaderLength
                                       ? CountConflict::kNone
                                       : findCountConflict(header, headerBytes, found);
    return failUnlessInputChanged(input, Code::kNoCountAgrees, noCountAgreesLine(conflict));
  }
  const int32_t count = readHeaderObjectCount(header, headerBytes);
  say(setcounttext::kOutputCertified, {{"count", count}, {"header", outputCount}});
  if (count != outputCount) {
    say(setcounttext::kWriting, {{"count", count}});
    return writeCounted(input, clean, header, window.get(), outputCount);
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
