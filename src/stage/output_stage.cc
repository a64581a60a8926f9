#include "stage/output_stage.h"

#include <algorithm>

#include "stage/cleaned_output.h"
#include "stage/messages.h"

namespace qrv {
namespace {

// The input as a sealed file's last word: notes how it moved, for the
// result.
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
  const SealOptions seal{options.oldGoesFirst, options.mayReplace, {inputStillStands, &watch}};
  const Sealed sealed =
      sealNewFile(finalName, cleanSource(output), seal, window, kReadBackWindowLength);
  OutputResult result{sealed.step, sealed.error, sealed.freeSpace,    sealed.needed,
                      FileCheck{}, sealed.left,  output.check.objects};
  result.noRoom = sealed.step == SealStep::kNoSpace || diskIsFull(sealed.error);
  // Removing or renaming over the final name, in a folder where the new file
  // was just made: a refusal there is the file's own.
  const bool onFinalName =
      sealed.step == SealStep::kRemoveFinal || sealed.step == SealStep::kRename;
  result.heldByAnother = onFinalName ? heldByAnotherProgram(sealed.error, finalName)
                                     : heldByAnotherProgram(sealed.error);
  // Whatever stopped it, a moved input is named first, as the cause.
  if (sealed.step == SealStep::kWithdrawn) {
    result.input = watch.seen;
  } else if (sealed.step != SealStep::kSealed) {
    result.input = inputChange(input);
  }
  return result;
}

void sayWhySealingStopped(const OutputResult& result) {
  switch (result.step) {
    case SealStep::kSealed:
    case SealStep::kWithdrawn:
      return;
    case SealStep::kRemoveLeftover:
      return sayFileFailure(result.heldByAnother, stagetext::kLeftoverInTheWay, result.error);
    case SealStep::kCreate:
      return sayFileFailure(result.heldByAnother, stagetext::kCannotCreate, result.error);
    case SealStep::kNoSpace: {
      // Refused only below the clean's length, so the free bytes fit.
      const auto free = static_cast<int32_t>(std::max<int64_t>(result.freeSpace, 0));
      return say(stagetext::kNoRoom,
                 {{"free", free}, {"needed", static_cast<int32_t>(result.needed)}});
    }
    case SealStep::kRemoveFinal:
      return sayFileFailure(result.heldByAnother, stagetext::kCannotRemoveOld, result.error);
    case SealStep::kWrite:
    case SealStep::kClose:
      return sayFileFailure(result.heldByAnother, stagetext::kCannotWrite, result.error);
    case SealStep::kFlush:
      return sayFileFailure(result.heldByAnother, stagetext::kCannotFlush, result.error);
    case SealStep::kReadBack:
      return sayFileFailure(result.heldByAnother, stagetext::kCannotReadBack, result.error);
    case SealStep::kCompare:
      return say(stagetext::kReadBackDiffers);
    case SealStep::kRename:
      return sayFileFailure(result.heldByAnother, stagetext::kCannotRename, result.error);
  }
}

}  // namespace qrv
