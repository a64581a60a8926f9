#include "stage/cleaned_output.h"

#include <algorithm>
#include <cstring>

#include "stage/messages.h"

namespace qrv {
namespace {

// The first position in [0, n) where the bytes read and the expected bytes
// differ, or n; `at` is the position of got[0] in the file, where the
// expected header, when there is one, replaces the expected bytes.
int32_t firstDifference(const ExpectedClean& expected, const uint8_t* got, const uint8_t* want,
                        int64_t at, int32_t n) {
  const int32_t inHeader =
      at < kHeaderLength ? static_cast<int32_t>(std::min<int64_t>(n, kHeaderLength - at)) : 0;
  for (int32_t i = 0; i < inHeader; ++i) {
    const uint8_t byte = expected.header != nullptr ? expected.header[at + i] : want[i];
    if (got[i] != byte && !(expected.countMayDiffer && isHeaderCountByte(at + i))) return i;
  }
  const auto rest = static_cast<size_t>(n - inHeader);
  if (std::memcmp(got + inHeader, want + inHeader, rest) == 0) return n;
  return inHeader +
         static_cast<int32_t>(std::mismatch(got + inHeader, got + n, want + inHeader).first -
                              (got + inHeader));
}

}  // namespace

int32_t checkReadBack(const ExpectedClean& expected, ReadBackCheck& check, const uint8_t* got,
                      int64_t at, int32_t n) {
  int32_t checked = 0;
  int32_t differs = n;
  visitKeptBytes(expected.clean.kept, check.cursor, n, [&](const uint8_t* piece, int32_t k) {
    const int32_t d = firstDifference(expected, got + checked, piece, at + checked, k);
    if (d < k) differs = checked + d;
    checked += k;
    return d == k;
  });
  // Kept bytes that end early would leave some of the window unchecked.
  if (checked < n && differs == n) differs = checked;
  if (differs == n) check.objects += countObjectsInWindow(got, n, check.carry);
  return differs;
}

SealedContent cleanContent(CleanOutput& output) {
  SealedContent content;
  content.length = output.expected.clean.length;
  content.next = [&output](uint8_t* into, int32_t capacity) {
    const CleanedImage& clean = output.expected.clean;
    const int32_t n = nextFilteredBytes(clean.kept, clean.text, output.start, into, capacity);
    const uint8_t* header = output.expected.header;
    const int64_t headerEnd = std::min<int64_t>(clean.length, kHeaderLength);
    for (int64_t p = output.written; header != nullptr && p < output.written + n && p < headerEnd;
         ++p) {
      into[p - output.written] = header[p];
    }
    output.written += n;
    return n;
  };
  content.check = [&output](const uint8_t* got, int64_t at, int32_t n) {
    return checkReadBack(output.expected, output.check, got, at, n) == n;
  };
  return content;
}

Comparison compareFileWith(FileHandle file, const ExpectedClean& expected, uint8_t* window,
                           int32_t windowLength) {
  ReadBackCheck check;
  const int64_t length = expected.clean.length;
  for (int64_t at = 0; at < length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, length - at));
    const int64_t got = readFromFile(file, window, n);
    if (got < 0) return {Comparison::kCannotRead, at, 0, lastFileError()};
    const auto read = static_cast<int32_t>(got);
    const int32_t differs = checkReadBack(expected, check, window, at, read);
    if (differs < read) return {Comparison::kDiffers, at + differs};
    if (read < n) return {Comparison::kShorter, at + read};
    at += n;
  }
  uint8_t past = 0;
  const int64_t more = readFromFile(file, &past, 1);
  if (more < 0) return {Comparison::kCannotRead, length, 0, lastFileError()};
  if (more > 0) return {Comparison::kLonger, length};
  return {Comparison::kSame, 0, check.objects};
}

void sayFileFailure(const char* line, int error) {
  say(line);
  sayAsIs(error != 0 ? fileErrorText(error) : "the system gave no reason");
  say(stagetext::kReasonEnd);
  if (heldByAnotherProgram(error)) say(stagetext::kHeldByAnother);
}

void sayWhySealingStopped(const Sealed& sealed) {
  switch (sealed.step) {
    case SealStep::kSealed:
    case SealStep::kWithdrawn:
      return;
    case SealStep::kRemoveLeftover:
      return sayFileFailure(stagetext::kLeftoverInTheWay, sealed.error);
    case SealStep::kCreate:
      return sayFileFailure(stagetext::kCannotCreate, sealed.error);
    case SealStep::kNoSpace: {
      // Refused only below the clean's length, so the free bytes fit.
      const auto free = static_cast<int32_t>(std::max<int64_t>(sealed.freeSpace, 0));
      return say(stagetext::kNoRoom,
                 {{"free", free}, {"needed", static_cast<int32_t>(sealed.needed)}});
    }
    case SealStep::kRemoveFinal:
      return sayFileFailure(stagetext::kCannotRemoveOld, sealed.error);
    case SealStep::kWrite:
      return sayFileFailure(stagetext::kCannotWrite, sealed.error);
    case SealStep::kFlush:
      return sayFileFailure(stagetext::kCannotFlush, sealed.error);
    case SealStep::kReadBack:
      return sayFileFailure(stagetext::kCannotReadBack, sealed.error);
    case SealStep::kCompare:
      return say(stagetext::kReadBackDiffers);
    case SealStep::kRename:
      return sayFileFailure(stagetext::kCannotRename, sealed.error);
  }
}

}  // namespace qrv
