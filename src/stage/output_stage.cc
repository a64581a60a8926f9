#include "stage/output_stage.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "io/file_error.h"
#include "stage/cleaned_output.h"
#include "stage/messages.h"
#include "stage/names.h"

namespace qrv {
namespace {

// Removing or renaming over the final name, in a folder where the new file
// was just made: a refusal there is the file's own.
bool heldByAnotherAt(SealStep step, int error, const char* finalName) {
  const bool onFinalName = step == SealStep::kRemoveFinal || step == SealStep::kRename;
  return onFinalName ? heldByAnotherProgram(error, finalName) : heldByAnotherProgram(error);
}

// What the sealed file is told of the input: whether it still stands, asked
// before the old file goes and before the rename; notes how it moved, for
// the result.
struct InputWatch {
  const Input& input;
  FileCheck seen;
};

// Its bytes are hashed at the last ask only: an ask before the old file goes
// is there to keep that file while the input plainly moved, and the last one
// judges everything before the new file takes its name.
bool inputStillStands(void* context, bool last) {
  InputWatch& watch = *static_cast<InputWatch*>(context);
  watch.seen = inputChange(watch.input, last ? CheckDepth::kBytes : CheckDepth::kTimes);
  return watch.seen.change == FileChange::kUnchanged;
}

}  // namespace

OutputResult writeCleanFile(const Input& input, const CleanedImage& clean, uint8_t* window,
                            const char* finalName, const OutputOptions& options) {
  CleanOutput output{{clean, options.header}};
  InputWatch watch{input, {}};
  const SealOptions seal{.oldGoesFirst = options.oldGoesFirst,
                         .mayReplace = options.mayReplace,
                         .inputStillStands = {inputStillStands, &watch},
                         .oldStillStands = options.oldStillStands,
                         .access = options.access};
  const Sealed sealed = sealNewFile(finalName, newFileNameFor(finalName).c_str(),
                                    cleanSource(output), seal, window, kReadBackWindowLength);
  OutputResult result{
      .step = sealed.step,
      .error = sealed.error,
      .freeSpace = sealed.freeSpace,
      .needed = sealed.needed,
      .input = {},
      .left = sealed.left,
      .objects = output.check.objects,
      .noRoom = sealed.step == SealStep::kNoSpace || diskIsFull(sealed.error),
      .heldByAnother = heldByAnotherAt(sealed.step, sealed.error, finalName),
      .accessGiven = sealed.accessGiven,
  };
  // Whatever stopped it, a moved input is named first, as the cause.
  if (sealed.step == SealStep::kWithdrawn) {
    result.input = watch.seen;
  } else if (sealed.step != SealStep::kSealed) {
    result.input = inputChange(input);
  }
  return result;
}

namespace {

// A stop of a sealed file, as its reporter needs it.
struct SealStop {
  SealStep step;
  int error;
  int64_t freeSpace;
  int64_t needed;
  bool heldByAnother;
};

// The line of each step that stops on a call's failure: the system's reason
// follows it.
struct StepLine {
  SealStep step;
  const char* line;
};

constexpr StepLine kStepLines[] = {
    {SealStep::kRemoveLeftover, stagetext::kLeftoverInTheWay},
    {SealStep::kCreate, stagetext::kCannotCreate},
    {SealStep::kRemoveFinal, stagetext::kCannotRemoveOld},
    {SealStep::kWrite, stagetext::kCannotWrite},
    {SealStep::kClose, stagetext::kCannotWrite},
    {SealStep::kFlush, stagetext::kCannotFlush},
    {SealStep::kReadBack, stagetext::kCannotReadBack},
    {SealStep::kRename, stagetext::kCannotRename},
};

void sayStop(const SealStop& stop, const char* finalName, const char* what) {
  const std::string newName = newFileNameFor(finalName);
  const std::initializer_list<MessageName> names = {
      {"new", newName}, {"final", finalName}, {"what", what}};
  switch (stop.step) {
    case SealStep::kSealed:
    case SealStep::kWithdrawn:
      return;
    case SealStep::kNoSpace:
      return say(stagetext::kNoRoom,
                 {{"free", std::max<int64_t>(stop.freeSpace, 0)}, {"needed", stop.needed}}, names);
    case SealStep::kCompare:
      return say(stagetext::kReadBackDiffers, {}, names);
    case SealStep::kNewFileLost:
      return say(stagetext::kNewFileLost, {}, names);
    case SealStep::kOldChanged:
      return say(stagetext::kOldChanged, {}, names);
    case SealStep::kNewBecameLink:
      return say(stagetext::kNewBecameLink, {}, names);
    case SealStep::kOldBecameLink:
      return say(stagetext::kOldBecameLink, {}, names);
    case SealStep::kFinalSavedOver:
      return say(stagetext::kFinalSavedOver, {}, names);
    default:
      break;
  }
  for (const StepLine& row : kStepLines) {
    if (row.step != stop.step) continue;
    say(row.line, {}, names);
    sayVerbatim(stop.error != 0 ? fileErrorText(stop.error) : "the system gave no reason");
    say(stagetext::kReasonEnd);
    if (stop.heldByAnother) say(stagetext::kHeldByAnother);
  }
}

}  // namespace

void sayWhySealStopped(const OutputResult& result, const char* finalName, const char* what) {
  sayStop({.step = result.step,
           .error = result.error,
           .freeSpace = result.freeSpace,
           .needed = result.needed,
           .heldByAnother = result.heldByAnother},
          finalName, what);
}

void sayWhySealStopped(const Sealed& sealed, const char* finalName, const char* what) {
  sayStop({.step = sealed.step,
           .error = sealed.error,
           .freeSpace = sealed.freeSpace,
           .needed = sealed.needed,
           .heldByAnother = heldByAnotherAt(sealed.step, sealed.error, finalName)},
          finalName, what);
}

}  // namespace qrv
