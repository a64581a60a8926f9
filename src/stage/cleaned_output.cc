#include "stage/cleaned_output.h"

#include <algorithm>
#include <cstring>

#include "io/file_error.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/reading.h"
#include "stage/messages.h"

namespace qrv {
namespace {

// The first position in [0, n) where the bytes read and the expected bytes
// differ, or n; `at` is the position of got[0] in the file, where the
// expected header, when there is one, replaces the expected bytes.
int32_t firstDifference(const ExpectedClean& expected, const uint8_t* got, const uint8_t* want,
                        int64_t at, int32_t n) {
  // Only the part of the piece inside the 8-byte header needs the byte-by-byte rules: a piece of 5
  // bytes at position 6 has 2 there and 3 in the rest.
  const int32_t inHeader =
      at < kHeaderLength ? static_cast<int32_t>(std::min<int64_t>(n, kHeaderLength - at)) : 0;
  for (int32_t i = 0; i < inHeader; ++i) {
    const uint8_t byte = expected.header != nullptr ? expected.header[at + i] : want[i];
    if (got[i] != byte && !(expected.countMayDiffer && isHeaderCountByte(at + i))) return i;
  }
  const auto rest = static_cast<size_t>(n - inHeader);
  // Equal bytes are the usual case, so the position is searched for only after memcmp finds a
  // difference.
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
  // One window may span several kept pieces. With pieces of 2 and 6 bytes and a window of 5, the
  // visits cover 2 and then 3 bytes; a mismatch on the second visit's first byte gives 2 + 0 = 2
  // and stops the walk.
  visitKeptBytes(expected.clean.kept, check.cursor, n, [&](const uint8_t* piece, int32_t k) {
    const int32_t d = firstDifference(expected, got + checked, piece, at + checked, k);
    if (d < k) differs = checked + d;
    checked += k;
    return d == k;
  });
  // Kept bytes that end early would leave some of the window unchecked.
  if (checked < n && differs == n) differs = checked;
  // Only a window that matches in full is counted. The carry lets a tag split between windows,
  // such as "?AV" and then "t", count once.
  if (differs == n) check.objects += countObjectsInWindow(got, n, check.carry);
  return differs;
}

namespace {

int32_t fillClean(void* context, uint8_t* into, int32_t capacity) {
  CleanOutput& output = *static_cast<CleanOutput*>(context);
  const CleanedImage& clean = output.expected.clean;
  // `start` advances through the input image and `written` through the output, so the two part
  // once a removed range has been passed.
  const int32_t n = nextFilteredBytes(clean.kept, clean.text, output.start, into, capacity);
  const uint8_t* header = output.expected.header;
  const int64_t headerEnd = std::min<int64_t>(clean.length, kHeaderLength);
  // Lays the header over whatever part of it this chunk covers: with 6 bytes written and a chunk
  // of 4, positions 6 and 7 are replaced and 8 is left. A clean shorter than the header ends the
  // loop sooner.
  for (int64_t p = output.written; header != nullptr && p < output.written + n && p < headerEnd;
       ++p) {
    into[p - output.written] = header[p];
  }
  output.written += n;
  return n;
}

bool checkClean(void* context, const uint8_t* got, int64_t at, int32_t n) {
  CleanOutput& output = *static_cast<CleanOutput*>(context);
  return checkReadBack(output.expected, output.check, got, at, n) == n;
}

}  // namespace

ByteSource cleanSource(CleanOutput& output) {
  // The source keeps a pointer to `output`, which must outlive it and holds the progress of both
  // callbacks.
  return {output.expected.clean.length, fillClean, checkClean, &output};
}

Comparison compareFileWith(FileHandle file, const ExpectedClean& expected, uint8_t* window,
                           int32_t windowLength) {
  ReadBackCheck check;
  const int64_t length = expected.clean.length;
  for (int64_t at = 0; at < length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(windowLength, length - at));
    const FileRead got = readFromFile(file, window, n);
    if (got.failed) return {Comparison::kCannotRead, at, 0, got.error};
    const auto read = static_cast<int32_t>(got.got);
    const int32_t differs = checkReadBack(expected, check, window, at, read);
    if (differs < read) return {Comparison::kDiffers, at + differs};
    if (read < n) return {Comparison::kShorter, at + read};
    at += n;
  }
  uint8_t past = 0;
  const FileRead more = readFromFile(file, &past, 1);
  if (more.failed) return {Comparison::kCannotRead, length, 0, more.error};
  if (more.got > 0) return {Comparison::kLonger, length};
  return {Comparison::kSame, 0, check.objects};
}

Certification certifyFile(const char* name, const FileIdentity& input,
                          const ExpectedClean& expected, uint8_t* window) {
  using Found = Certification::Found;
  OpenFailure failure;
  const FileHandle file = openForReading(name, failure);
  if (!isOpen(file)) {
    if (failure.kind == FileKind::kMissing) return {Found::kMissing};
    return {Found::kCannotOpen, failure.error};
  }
  Certification found;
  const FileIdentity identity = describeOpenFile(file);
  uint8_t header[kHeaderLength] = {};
  if (identity.kind == FileKind::kUnknown) {
    found = {Found::kCannotLookAt, identity.error};
  } else if (identity.kind != FileKind::kRegular) {
    found = {Found::kNotAFile};
  } else if (sameFile(identity, input)) {
    found = {Found::kIsTheInput};
  } else {
    const Comparison same = compareFileWith(file, expected, window, kReadBackWindowLength);
    switch (same.kind) {
      case Comparison::kSame:
        found.objects = same.objects;
        if (const FileResult rewound = rewindFile(file); !rewound.ok()) {
          found = {Found::kCannotRead, rewound.error};
        } else if (const FileRead read = readFromFile(file, header, kHeaderLength);
                   read.got != kHeaderLength) {
          found = {Found::kCannotRead, read.error};
        }
        break;
      case Comparison::kCannotRead:
        found = {Found::kCannotRead, same.error};
        break;
      case Comparison::kShorter:
        found = {Found::kShorter};
        found.length = same.at;
        break;
      case Comparison::kLonger:
        found = {Found::kLonger};
        break;
      case Comparison::kDiffers:
        found = {Found::kDiffers};
        found.firstDifference = same.at;
        break;
    }
  }
  closeFile(file);
  if (found.found == Found::kTheClean) {
    found.headerCount = readHeaderObjectCount(header, kHeaderLength);
  }
  return found;
}

void sayFileFailure(bool heldByAnother, const char* line, int error) {
  say(line);
  sayVerbatim(error != 0 ? fileErrorText(error) : "the system gave no reason");
  say(stagetext::kReasonEnd);
  if (heldByAnother) say(stagetext::kHeldByAnother);
}

void sayFileFailure(const char* line, int error) {
  sayFileFailure(heldByAnotherProgram(error), line, error);
}

}  // namespace qrv
