// The stage every program starts with: Qrvdata.sds loaded and judged on its
// handle, its header's count read, its objects counted and accounted. The
// sequence exists once; each program gives its own texts and codes as a
// table, so that the two check the same way and cannot drift apart.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "io/frame.h"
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

// Whether Qrvdata.sds is still the file that was loaded, as it was.
inline FileChange inputChange(const Input& input) {
  return checkFileUnchanged(input.name, input.file);
}

// The line that says how Qrvdata.sds moved; empty when it did not.
std::string_view inputChangeLine(FileChange change);

// Ends the run for a change of Qrvdata.sds: the line that says how it
// moved, then the refusal's own.
template <typename Code>
Code failForInputChange(FileChange change, Refusal<Code> changed) {
  say(inputChangeLine(change));
  return fail(changed);
}

// A failure found after Qrvdata.sds was loaded, unless it moved meanwhile:
// then that is the cause, and `changed` the refusal.
template <typename Code>
Code failUnlessInputChanged(const Input& input, Refusal<Code> changed, Refusal<Code> refusal,
                            std::initializer_list<MessageValue> values = {}) {
  const FileChange change = inputChange(input);
  if (change != FileChange::kUnchanged) return failForInputChange(change, changed);
  return fail(refusal, values);
}

// Loads Qrvdata.sds and checks it: its header's count against its objects,
// and every object against the classes the clean knows. Returns
// texts.passed, or the code of the failure it reported.
template <typename Code>
Code loadAndJudgeInput(const InputStageTexts<Code>& texts, Input& input) {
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
    return failUnlessInputChanged(input, texts.changed, texts.countMismatch,
                                  {{"found", total}, {"header", input.headerCount}});
  }
  say(texts.countsMatch);
  if (input.census.unaccounted != 0) {
    return failUnlessInputChanged(input, texts.changed, texts.unaccounted,
                                  {{"unaccounted", input.census.unaccounted}});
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
// texts.passed when the run may go on.
template <typename Code>
Code refuseOutputTarget(const OutputTargetTexts<Code>& texts) {
  const Refusal<Code>* refusal = &texts.unknown;
  switch (checkOutputTarget()) {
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

}  // namespace qrv
