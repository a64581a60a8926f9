// The clean as a file: made as a byte source for a sealed file
// (io/sealed_file.h), a text window at a time, and checked as it is read
// back against the input's kept pieces themselves, never against what the
// assembly made, so that the check also checks the assembly. The objects
// are counted in the bytes as read back from the disk.
#pragma once

#include <cstdint>

#include "clean/clean.h"
#include "io/console.h"
#include "io/file.h"
#include "io/sealed_file.h"
#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {

// The bytes a clean's file must hold: the filtered image, its first
// min(length, kHeaderLength) bytes replaced by `header` when one is given (a
// count written into the clean), and the header's count bytes free to
// differ when `countMayDiffer` (a clean before its count is written).
struct ExpectedClean {
  const CleanedImage& clean;
  const uint8_t* header = nullptr;
  bool countMayDiffer = false;
};

// How far a check of bytes read back has come.
struct ReadBackCheck {
  KeptCursor cursor;
  TagPrefixCarry carry;
  int32_t objects = 0;  // in the bytes checked so far
};

// Checks the next n bytes read back, from file position `at` on, and counts
// their objects. Returns the first position in [0, n) that differs, or n.
int32_t checkReadBack(const ExpectedClean& expected, ReadBackCheck& check, const uint8_t* got,
                      int64_t at, int32_t n);

// A clean on its way to a sealed file: what it must hold, where its making
// and its check have come.
struct CleanOutput {
  ExpectedClean expected;
  ReadBackCheck check = {};
  int32_t start = 0;    // the next image position to filter
  int64_t written = 0;  // bytes made so far
};

// The content of a sealed file of `output`, made and checked through it.
// Its stillTrue is left for the caller.
// REQUIRES: the sealed file's window holds at least output's text window.
SealedContent cleanContent(CleanOutput& output);

// Writes the line that says why a sealing of Qrvdata.out stopped: the file,
// the step and the system's reason. Nothing for kSealed and kWithdrawn,
// whose callers know more.
void sayWhySealingStopped(const Sealed& sealed);

// Writes a line naming a failed step on a file and the system's reason:
// `line` (stagetext), the reason for `error`, a full stop.
void sayFileFailure(const char* line, int error);

struct Comparison {
  enum Kind { kSame, kShorter, kLonger, kDiffers, kCannotRead } kind = kSame;
  int64_t at = 0;       // kShorter: the file's length; kDiffers: the first differing position
  int32_t objects = 0;  // kSame: the objects counted in the bytes read
  int error = 0;        // kCannotRead: the system's error number
};

// Compares an open file, from its position on, with the clean it must hold,
// a window of `windowLength` bytes at a time, and counts its objects.
// REQUIRES: windowLength > 0.
Comparison compareFileWith(FileHandle file, const ExpectedClean& expected, uint8_t* window,
                           int32_t windowLength);

}  // namespace qrv
