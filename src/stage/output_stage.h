// The output stage of every program that writes a clean: the clean made as
// a new file beside its final name, read back and checked, and renamed to
// that name only while the input it was made from stands as it was read.
// The stage gives back a plain result; each program says what it means
// through its own table of texts and codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clean/clean.h"
#include "io/access.h"
#include "io/frame.h"
#include "io/sealed_file.h"
#include "io/whole_file.h"
#include "stage/cleaned_output.h"
#include "stage/input.h"

namespace qrv {

struct OutputOptions {
  // The file under the final name goes before anything is written: a clean
  // of an older database must never stand beside a newer one.
  bool oldGoesFirst = false;
  // Whether a file under the final name may be replaced at all.
  bool mayReplace = true;
  // The header the clean gets, its count written, or none: the input's.
  const uint8_t* header = nullptr;
  // The old file under the final name checked before it goes, and the
  // access the new file is given (io/sealed_file.h): none by default.
  OldStillStands oldStillStands = {};
  const FileAccess* access = nullptr;
};

struct OutputResult {
  SealStep step = SealStep::kSealed;  // where it stopped, or kSealed
  int error = 0;                      // the system's error number for that step, 0 when none
  int64_t freeSpace = -1;             // kNoSpace: the bytes free in the final name's folder
  int64_t needed = 0;                 // kNoSpace: the clean's length
  // How the input moved while the clean was made (or why that could not be
  // told), the cause of any stop; kUnchanged when it stands.
  FileCheck input;
  FinalName left = FinalName::kAsItWas;  // what stands under the final name now
  int32_t objects = 0;                   // kSealed: the objects in the bytes read back
  // The step failed for want of room: the folder, the disk or a quota.
  bool noRoom = false;
  // The step failed as another program holds the file (Windows).
  bool heldByAnother = false;
  AccessGiven accessGiven;  // with OutputOptions::access
};

// Writes `clean` of `input` to `finalName` (a path; its folder is the one
// measured and synced). `window` is scratch of kReadBackWindowLength bytes.
// REQUIRES: the window holds at least the clean's text window.
OutputResult writeCleanFile(const Input& input, const CleanedImage& clean, uint8_t* window,
                            const char* finalName, const OutputOptions& options);

// Writes the line that says why the sealing of `finalName` stopped: the
// step, the file it stopped on (the new file or `finalName`) and the
// system's reason, with the line about another program where it holds the
// file; `what` names the content where the disk is short of room for it
// ("the clean"). Nothing for kSealed and kWithdrawn, whose caller names what
// moved.
void sayWhySealStopped(const OutputResult& result, const char* finalName, const char* what);
void sayWhySealStopped(const Sealed& sealed, const char* finalName, const char* what);

// What a program says when its output stage stops.
template <typename Code>
struct OutputStageTexts {
  Code done;
  Refusal<Code> failed;         // after the step's cause and the state line
  Refusal<Code> failedForRoom;  // the same, when the disk is full or a quota used up
  // The input moved: the line that says how, then one of these.
  Refusal<Code> changed;          // while the old file still stood
  Refusal<Code> changedNoneLeft;  // after the old file went
  const char* what;               // the content, where the disk has no room for it
  // The state after a failure of the step itself; empty says nothing.
  std::string_view asItWas;
  std::string_view removed;
};

// Says what `result` means in the program's texts and returns its code.
template <typename Code>
Code reportOutput(const OutputResult& result, const OutputStageTexts<Code>& texts) {
  if (result.step == SealStep::kSealed) return texts.done;
  const bool removed = result.left == FinalName::kRemoved;
  if (result.input.change != FileChange::kUnchanged) {
    return failForInputChange(result.input, removed ? texts.changedNoneLeft : texts.changed);
  }
  sayWhySealStopped(result, kOutputFileName, texts.what);
  say(removed ? texts.removed : texts.asItWas);
  return fail(result.noRoom ? texts.failedForRoom : texts.failed);
}

// What a program says of one kind of certification finding.
template <typename Code>
struct CertificationText {
  Certification::Found found;
  // The line before the system's reason (sayFileFailure), or none.
  const char* reasonLine;
  Refusal<Code> refusal;  // values "length", "expected", "offset"
  // A moved input would explain the finding: it is named first, as the
  // cause.
  bool inputFirst;
};

// What a program that checks Qrvdata.out as a clean says of each finding:
// its own refusals where the programs differ.
template <typename Code>
struct CertificationWords {
  Refusal<Code> missing;
  Refusal<Code> isTheInput;
  Code unusable;     // cannot be opened, looked at or read, or no regular file
  Code notTheClean;  // with one of the three texts below
  std::string_view shorter;
  std::string_view longer;
  std::string_view differs;
};

inline constexpr size_t kCertificationFindings = 9;
template <typename Code>
using CertificationTable = std::array<CertificationText<Code>, kCertificationFindings>;

// The one table of findings, in a program's words, each error line from its
// array of codes.
template <typename Code, size_t N>
constexpr CertificationTable<Code> certificationTable(const CodeLine<Code> (&codes)[N],
                                                      const CertificationWords<Code>& words) {
  using Found = Certification::Found;
  const auto refusal = [&codes](Code code, std::string_view cause) {
    return refusalIn(codes, code, cause);
  };
  const Refusal<Code> unreadable = refusal(words.unusable, stagetext::kOutputUnreadable);
  return {{
      {Found::kMissing, nullptr, words.missing, false},
      {Found::kCannotOpen, stagetext::kCannotOpenOutput, unreadable, false},
      {Found::kCannotLookAt, stagetext::kCannotLookAtOutput, unreadable, false},
      {Found::kNotAFile, nullptr, refusal(words.unusable, stagetext::kOutputNotAFileNothingChanged),
       false},
      {Found::kIsTheInput, nullptr, words.isTheInput, false},
      {Found::kCannotRead, stagetext::kCannotReadOutput, unreadable, true},
      {Found::kShorter, nullptr, refusal(words.notTheClean, words.shorter), true},
      {Found::kLonger, nullptr, refusal(words.notTheClean, words.longer), true},
      {Found::kDiffers, nullptr, refusal(words.notTheClean, words.differs), true},
  }};
}

// Says what `certification` found in the program's texts and returns its code: the
// row of its kind, or `passed` for a kind without one (the clean).
template <typename Code>
Code reportCertification(const Input& input, const Certification& certification,
                         int64_t expectedLength, const CertificationTable<Code>& texts,
                         Refusal<Code> changed, Code passed) {
  for (const CertificationText<Code>& row : texts) {
    if (row.found != certification.found) continue;
    if (row.inputFirst) {
      const FileCheck check = inputChange(input);
      if (check.change != FileChange::kUnchanged) return failForInputChange(check, changed);
    }
    if (row.reasonLine != nullptr) sayFileFailure(row.reasonLine, certification.error);
    // Lengths that reach here are of a clean of an input under 2 GiB.
    return fail(row.refusal, {{"length", static_cast<int32_t>(certification.length)},
                              {"expected", static_cast<int32_t>(expectedLength)},
                              {"offset", static_cast<int32_t>(certification.firstDifference)}});
  }
  return passed;
}

}  // namespace qrv
