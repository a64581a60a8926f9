// The clean as a file: made as a byte source for a sealed file
// (io/sealed_file.h), a text window at a time, and checked as it is read
// back against the input's kept pieces themselves, never against what the
// assembly made, so that the check also checks the assembly. The objects
// are counted in the bytes as read back from the disk. A file that is
// already there is certified the same way: compared with the clean it must
// be.
#pragma once

#include <cstdint>

#include "clean/clean.h"
#include "io/console.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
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
// and its check have come. It is the context of its byte source.
struct CleanOutput {
  ExpectedClean expected;
  ReadBackCheck check = {};
  int32_t start = 0;    // the next image position to filter
  int64_t written = 0;  // bytes made so far
};

// The bytes of `output` for a sealed file: filled from the assembly, checked
// against the input's kept pieces.
// REQUIRES: the sealed file's window holds at least output's text window.
ByteSource cleanSource(CleanOutput& output);

// What a file that must be a clean was found to be.
struct Certification {
  enum class Found {
    kTheClean,
    kMissing,
    kCannotOpen,    // error: why
    kCannotLookAt,  // opened, but its kind and size could not be had; error: why
    kNotAFile,      // a folder, a pipe, a device
    kIsTheInput,    // the same file as the input, under another name
    kCannotRead,    // error: why
    kShorter,       // length: the file's
    kLonger,
    kDiffers,  // firstDifference
  };
  Found found = Found::kTheClean;
  int error = 0;                // the system's error number, where one is named above
  int64_t length = 0;           // kShorter: the file's length
  int64_t firstDifference = 0;  // kDiffers: the first position, counted from 0, that differs
  int32_t objects = 0;          // kTheClean: the objects counted in the bytes read
  int32_t headerCount = 0;      // kTheClean: the count in the file's header
};

// Reads the file `name` through one open handle and compares it with
// `expected`, a window of kReadBackWindowLength bytes at a time.
Certification certifyFile(const char* name, const FileIdentity& input,
                          const ExpectedClean& expected, uint8_t* window);

// Writes a line naming a failed step on a file and the system's reason:
// `line` (stagetext), the reason for `error`, a full stop; then, when
// `heldByAnother`, that another program has the file open.
void sayFileFailure(bool heldByAnother, const char* line, int error);

// The same, held by another program when the error alone says so.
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
