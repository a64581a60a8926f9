#include "setcount/set_count.h"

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

using Code = SetCountCode;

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

Code failForInputChange(FileChange change) {
  say(inputChangeLine(change));
  return fail(Code::kInputChanged, msg::kOutputUntouched);
}

// A failure found after Qrvdata.sds was loaded, unless it changed meanwhile:
// then that is the cause. Qrvdata.out is left as it was either way.
Code failUnlessInputChanged(const DatabaseImage& input, Code code, std::string_view cause,
                            std::initializer_list<MessageValue> values = {}) {
  const FileChange change = checkFileUnchanged(kInputFileName, input);
  if (change == FileChange::kUnchanged) return fail(code, cause, values);
  return failForInputChange(change);
}

// kNone stands for a clean shorter than a header, which a census that passed
// rules out: the tags of its fixed objects alone take more bytes than that.
const char* noCountAgreesLine(CountConflict conflict) {
  switch (conflict) {
    case CountConflict::kNone:
    case CountConflict::kPrefixFromByte1:
      break;
    case CountConflict::kPrefixFromByte2:
      return setmsg::kNoCountAgreesPairs34;
    case CountConflict::kPrefixFromByte3:
      return setmsg::kNoCountAgreesPair4;
  }
  return setmsg::kNoCountAgreesPairs234;
}

// The refusals an operator can act on, judged by name before anything is
// opened.
Code refuseOutputTarget() {
  switch (checkOutputTarget()) {
    case OutputTarget::kOwnFile:
      return Code::kDone;
    case OutputTarget::kMissing:
      return fail(Code::kOutputNotLoaded, setmsg::kMissing);
    case OutputTarget::kNotAFile:
      return fail(Code::kOutputNotLoaded, setmsg::kNotAFile);
    case OutputTarget::kUnknown:
      return fail(Code::kOutputNotLoaded, setmsg::kUnknown);
    case OutputTarget::kIsTheInput:
      return fail(Code::kOutputIsTheInput, setmsg::kIsTheInput);
  }
  return Code::kDone;
}

// Loads Qrvdata.sds and checks it as the cleaner's census stage does.
Code loadCleanableInput(DatabaseImage& input, ObjectCensus& census) {
  switch (loadDatabaseFile(kInputFileName, input)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kOutOfMemory:
      return fail(Code::kInputNotLoaded, setmsg::kNoMemoryForInput);
    case LoadResult::kInUse:
      return fail(Code::kInputNotLoaded, msg::kInputInUse);
    case LoadResult::kCannotRead:
      return fail(Code::kInputNotLoaded, setmsg::kCannotReadInput);
  }
  say(setmsg::kInputLoaded);
  const int32_t headerCount = readHeaderObjectCount(input.bytes, input.length);
  say(msg::kHeaderCount, {{"count", headerCount}});
  census = takeCensus(input.bytes, input.length);
  const int32_t total = census.total;
  say(msg::kFileCount, {{"count", total}});
  if (total != headerCount) {
    return failUnlessInputChanged(input, Code::kInputNotCleanable, setmsg::kInputCountMismatch,
                                  {{"found", total}, {"header", headerCount}});
  }
  if (census.unaccounted != 0) {
    return failUnlessInputChanged(input, Code::kInputNotCleanable, setmsg::kInputUnaccounted,
                                  {{"unaccounted", census.unaccounted}});
  }
  return Code::kDone;
}

// Compares Qrvdata.out, through the handle it is read by, with the clean,
// its count bytes aside, and gives its header's count.
Code certifyOutput(const DatabaseImage& loaded, const CleanedImage& clean, uint8_t* window,
                   int32_t windowLength, int32_t& outputCount) {
  const FileIdentity& input = loaded.identity;
  FileKind failure = FileKind::kMissing;
  const FileHandle file = openForReading(kOutputFileName, failure);
  if (!isOpen(file)) {
    return fail(Code::kOutputNotLoaded,
                failure == FileKind::kMissing ? setmsg::kMissing : setmsg::kCannotReadOutput);
  }
  const FileIdentity output = describeOpenFile(file);
  Comparison same{Comparison::kCannotRead};
  uint8_t header[kHeaderLength] = {};
  if (output.kind == FileKind::kRegular && !sameFile(output, input)) {
    same = compareFileWith(file, clean, window, windowLength, true);
    if (same.kind == Comparison::kSame &&
        (!rewindFile(file) || readFromFile(file, header, kHeaderLength) != kHeaderLength)) {
      same.kind = Comparison::kCannotRead;
    }
  }
  closeFile(file);
  if (output.kind != FileKind::kRegular) return fail(Code::kOutputNotLoaded, setmsg::kNotAFile);
  if (sameFile(output, input)) return fail(Code::kOutputIsTheInput, setmsg::kIsTheInput);
  const auto at = static_cast<int32_t>(same.at);
  switch (same.kind) {
    case Comparison::kSame:
      break;
    case Comparison::kCannotRead:
      return failUnlessInputChanged(loaded, Code::kOutputNotLoaded, setmsg::kCannotReadOutput);
    case Comparison::kShorter:
      return failUnlessInputChanged(loaded, Code::kOutputNotTheClean, setmsg::kOutputShorter,
                                    {{"length", at}, {"expected", clean.length}});
    case Comparison::kLonger:
      return failUnlessInputChanged(loaded, Code::kOutputNotTheClean, setmsg::kOutputLonger,
                                    {{"expected", clean.length}});
    case Comparison::kDiffers:
      return failUnlessInputChanged(loaded, Code::kOutputNotTheClean, setmsg::kOutputDiffers,
                                    {{"offset", at}});
  }
  outputCount = readHeaderObjectCount(header, kHeaderLength);
  return Code::kDone;
}

}  // namespace

SetCountCode setCount() {
  const Code refused = refuseOutputTarget();
  if (refused != Code::kDone) return refused;
  DatabaseImage input;
  ObjectCensus census;
  const Code loaded = loadCleanableInput(input, census);
  if (loaded != Code::kDone) return loaded;

  say(setmsg::kCleaningAgain);
  CleanMemory memory;
  ByteBuffer window = allocateBytes(kReadBackWindowLength);
  if (allocateCleanMemory(census, input.length, memory) != CleanMemoryShortfall::kNone || !window) {
    return fail(Code::kNotWritten, setmsg::kNoMemoryForClean);
  }
  const CleanedImage clean = cleanImage(input.bytes, input.length, memory);
  int32_t outputCount = 0;
  const Code certified =
      certifyOutput(input, clean, window.get(), kReadBackWindowLength, outputCount);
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
  say(setmsg::kOutputCertified, {{"count", count}, {"header", outputCount}});
  const auto inputUnchanged = [&] {
    return checkFileUnchanged(kInputFileName, input) == FileChange::kUnchanged;
  };
  if (count == outputCount) {
    // Certified against the input as it was read: only true while it is so.
    const FileChange change = checkFileUnchanged(kInputFileName, input);
    if (change != FileChange::kUnchanged) return failForInputChange(change);
    say(setmsg::kAlreadyRight);
    say(setmsg::kDone);
    return Code::kDone;
  }
  say(setmsg::kWriting, {{"count", count}});
  int32_t written = 0;
  CleanedImage counted = clean;
  counted.header = header;
  if (sealNewFile(kOutputFileName, counted, window.get(), kReadBackWindowLength, written,
                  inputUnchanged) != Sealed::kSealed) {
    return failUnlessInputChanged(input, Code::kNotWritten, setmsg::kNotWritten);
  }
  say(setmsg::kChanged, {{"old", outputCount}, {"new", written}});
  say(setmsg::kDone);
  return Code::kDone;
}

SetCountCode runCountSetter() { return runFrame(setmsg::kBanner, setCount); }

}  // namespace qrv
