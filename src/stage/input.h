// The stage every program starts with: Qrvdata.sds loaded and judged on its
// handle, its header's count read, its objects counted and accounted. The
// sequence exists once; each program gives its own texts and codes as a
// table, so that the two check the same way and cannot drift apart.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/folder_lock.h"
#include "io/frame.h"
#include "io/name_changes.h"
#include "io/whole_file.h"
#include "scan/census.h"
#include "scan/header.h"
#include "stage/messages.h"
#include "stage/names.h"

namespace qrv {

// The loaded input and what its checks found.
struct Input {
  const char* name = kInputFileName;  // the file loaded: Qrvdata.sds, or a backup of it
  WholeFile file;
  int32_t headerCount = 0;
  ObjectCensus census;
};

// What a program writes and returns at each point of the input stage. An
// empty text writes nothing.
template <typename Code>
struct InputStageTexts {
  Code passed;
  Refusal<Code> inUse;       // another program holds it open for writing
  Refusal<Code> noMemory;    // it does not fit in memory
  Refusal<Code> cannotRead;  // anything else that stops the load
  std::string_view loaded;   // once it is in memory
  std::string_view counting;
  Refusal<Code> countMismatch;  // values "found" and "header"
  std::string_view countsMatch;
  Refusal<Code> unaccounted;  // value "unaccounted"
  std::string_view sorted;
  // Qrvdata.sds moved under the run before anything was touched: its cause
  // is what that left of Qrvdata.out, after the line that says how it moved.
  Refusal<Code> changed;
};

// The input stage of a program that checks Qrvdata.out against the
// Qrvdata.sds it was made from before it changes anything: the rows that
// qrvsetcount and qrvreplace share, with their own codes, their own line for
// a file that cannot be read, and their own refusal for a moved input; each
// error line from their array of codes.
template <typename Code, size_t N>
constexpr InputStageTexts<Code> checkingInputStage(const CodeLine<Code> (&codes)[N], Code passed,
                                                   Code notLoaded, Code notCleanable,
                                                   std::string_view cannotRead,
                                                   Refusal<Code> changed) {
  return {
      .passed = passed,
      .inUse = refusalIn(codes, notLoaded, stagetext::kInputInUse),
      .noMemory = refusalIn(codes, notLoaded, stagetext::kNoMemoryForInputNothingChanged),
      .cannotRead = refusalIn(codes, notLoaded, cannotRead),
      .loaded = stagetext::kInputRead,
      .counting = {},
      .countMismatch = refusalIn(codes, notCleanable, stagetext::kInputCountMismatch),
      .countsMatch = {},
      .unaccounted = refusalIn(codes, notCleanable, stagetext::kInputUnaccounted),
      .sorted = {},
      .changed = changed,
  };
}

// Whether Qrvdata.sds is still the file that was loaded, as it was; with
// kBytes (the last check before anything is made of it) its bytes too.
inline FileCheck inputChange(const Input& input, CheckDepth depth = CheckDepth::kBytes) {
  return checkFileUnchanged(input.name, input.file, depth);
}

// Writes the line that says how Qrvdata.sds moved, or why that could not be
// told; nothing when it did not move.
void sayInputChange(const FileCheck& check);

// Ends the run for a change of Qrvdata.sds, or a check of it that failed:
// the line that says which, then the refusal's own.
template <typename Code>
Code failForInputChange(const FileCheck& check, Refusal<Code> changed) {
  sayInputChange(check);
  return fail(changed);
}

// A failure found after Qrvdata.sds was loaded, unless it moved meanwhile:
// then that is the cause, and `changed` the refusal.
template <typename Code>
Code failUnlessInputChanged(const Input& input, Refusal<Code> changed, Refusal<Code> refusal,
                            std::initializer_list<MessageValue> values = {}) {
  const FileCheck check = inputChange(input);
  if (check.change != FileChange::kUnchanged) return failForInputChange(check, changed);
  return fail(refusal, values);
}

// The input stage's clock: waits the given milliseconds. Tests give one of
// their own, which moves the file instead of waiting.
void sleepMilliseconds(int32_t milliseconds);

// A save that grows its file in steps can be caught between two: the file
// then looks whole but is not, and its count or census fails. So a file
// written moments before it was loaded is watched a while before a refusal
// is pinned on its content: it must stay still (name, size and times) for
// kStillLooks looks kLookEveryMs apart, 600 ms in all, twelve times the
// longest pause seen between the steps of a save and short beside a run.
inline constexpr int32_t kStillLooks = 3;
inline constexpr int32_t kLookEveryMs = 200;

// Whether Qrvdata.sds moved since it was loaded, and, if it was written
// moments before, while it is watched (its bytes at the first look and the
// last).
template <typename Sleep>
FileCheck inputChangeAfterSave(const Input& input, Sleep& sleep) {
  const FileCheck check = inputChange(input);
  if (check.change != FileChange::kUnchanged || !modifiedLately(input.file.identity)) {
    return check;
  }
  for (int32_t look = 0; look < kStillLooks; ++look) {
    sleep(kLookEveryMs);
    const FileCheck now = inputChange(input, CheckDepth::kTimes);
    if (now.change != FileChange::kUnchanged) return now;
  }
  return inputChange(input);
}

// Says, before anything changes, that the check for a writer holding the
// file `name`, loaded as `file`, open could not be made, and why: a check
// that cannot be made is never taken as passed.
void sayIfWriterUnchecked(const WholeFile& file, const std::string& name);

// Loads Qrvdata.sds and checks it: its header's count against its objects,
// and every object against the classes the clean knows. Returns
// texts.passed, or the code of the failure it reported. `sleep` is the
// clock that a refusal of a file written moments ago waits by.
template <typename Code, typename Sleep = void (*)(int32_t)>
Code loadAndJudgeInput(const InputStageTexts<Code>& texts, Input& input,
                       Sleep sleep = sleepMilliseconds) {
  switch (loadWholeFile(input.name, input.file)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kInUse:
      return fail(texts.inUse);
    case LoadResult::kOutOfMemory:
      return fail(texts.noMemory);
    case LoadResult::kCannotRead:
      return fail(texts.cannotRead);
  }
  say(texts.loaded);
  const WholeFile& file = input.file;
  input.headerCount = readHeaderObjectCount(file.bytes, file.length);
  say(stagetext::kHeaderCount, {{"count", input.headerCount}});
  say(texts.counting);
  input.census = takeCensus(file.bytes, file.length);
  const int32_t total = input.census.total;
  say(stagetext::kFileCount, {{"count", total}});
  if (total != input.headerCount) {
    const FileCheck check = inputChangeAfterSave(input, sleep);
    if (check.change != FileChange::kUnchanged) return failForInputChange(check, texts.changed);
    return fail(texts.countMismatch, {{"found", total}, {"header", input.headerCount}});
  }
  say(texts.countsMatch);
  if (input.census.unaccounted != 0) {
    const FileCheck check = inputChangeAfterSave(input, sleep);
    if (check.change != FileChange::kUnchanged) return failForInputChange(check, texts.changed);
    return fail(texts.unaccounted, {{"unaccounted", input.census.unaccounted}});
  }
  say(texts.sorted);
  return texts.passed;
}

enum class OutputTarget {
  kMissing,     // no such file
  kOwnFile,     // a regular file that is not "Qrvdata.sds"
  kIsTheInput,  // the same file as "Qrvdata.sds", through a link
  kNotAFile,    // a folder, a pipe, a device, or a link to one
  kUnknown,     // cannot be looked at
};

// What "Qrvdata.out" is now, judged by name: an early refusal that can tell
// an operator what is wrong before anything is touched. Safety does not
// rest on it: nothing is ever written into the file under that name.
OutputTarget checkOutputTarget();

// What a program says of each kind of target; a refusal whose code is
// `passed` lets the run go on, silently.
template <typename Code>
struct OutputTargetTexts {
  Code passed;
  Refusal<Code> missing;
  Refusal<Code> ownFile;
  Refusal<Code> isTheInput;
  Refusal<Code> notAFile;
  Refusal<Code> unknown;
};

// Judges "Qrvdata.out" and refuses as the program's texts say. Returns
// texts.passed when the run may go on; `found` is what it was judged to be.
template <typename Code>
Code refuseOutputTarget(const OutputTargetTexts<Code>& texts, OutputTarget& found) {
  const Refusal<Code>* refusal = &texts.unknown;
  found = checkOutputTarget();
  switch (found) {
    case OutputTarget::kMissing:
      refusal = &texts.missing;
      break;
    case OutputTarget::kOwnFile:
      refusal = &texts.ownFile;
      break;
    case OutputTarget::kIsTheInput:
      refusal = &texts.isTheInput;
      break;
    case OutputTarget::kNotAFile:
      refusal = &texts.notAFile;
      break;
    case OutputTarget::kUnknown:
      break;
  }
  return refusal->code == texts.passed ? texts.passed : fail(*refusal);
}

template <typename Code>
Code refuseOutputTarget(const OutputTargetTexts<Code>& texts) {
  OutputTarget found = OutputTarget::kUnknown;
  return refuseOutputTarget(texts, found);
}

// The current folder, held for one run (io/folder_lock.h: lockThisFolder), so that
// a second run there cannot remove this one's new files nor have its own
// renamed into place. Let go when the run's work ends, before its key wait:
// a window left open at the prompt keeps no other run out.
struct FolderHold {
  FileHandle handle;
  FolderHold() = default;
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  ~FolderHold() {
    if (isOpen(handle)) closeFile(handle);
  }
};

// Takes the current folder into `hold` before anything is read. Returns
// `passed`, silently also where the folder cannot be locked, or the code of
// `taken` when another run holds it or (Windows) a name in the way would
// turn the lock off. Once it is held, the scratch files a stopped run left
// beside Qrvdata.sds go.
template <typename Code>
Code holdThisFolder(FolderHold& hold, Refusal<Code> taken, Code passed) {
  switch (lockThisFolder(kLockFileName, hold.handle)) {
    case FolderLock::kTakenByAnother:
      return fail(taken);
    case FolderLock::kNameInTheWay:
      return fail(Refusal<Code>{taken.code, stagetext::kLockInTheWay, taken.codeLine});
    case FolderLock::kHeld:
      // Held, no other run is making them: whatever stands under the new
      // file's name or the link probe's (a stopped run's, or a link planted
      // there) goes, also in a run that writes nothing.
      for (const std::string& scratch :
           {newFileNameFor(kOutputFileName), std::string(kLinkProbeLinkName),
            std::string(kLinkProbeFileName)}) {
        removeName(scratch.c_str());
      }
      return passed;
    case FolderLock::kNotPossible:
      break;
  }
  return passed;
}

}  // namespace qrv
