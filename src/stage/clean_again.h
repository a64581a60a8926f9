// The clean of a loaded Qrvdata.sds made again in memory: qrvsetcount and
// qrvreplace check Qrvdata.out against it, and write it, and neither trusts
// what an earlier run left. The sequence (load and judge, allocate, clean)
// exists once.
#pragma once

#include <string_view>

#include "clean/clean.h"
#include "io/buffers.h"
#include "io/frame.h"
#include "stage/clean_memory.h"
#include "stage/input.h"

namespace qrv {

// A clean made again, with the scratch window of kReadBackWindowLength
// bytes that a file is compared or written through.
struct CleanAgain {
  CleanMemory memory;
  ByteBuffer window;
  CleanedImage clean;
};

// Allocates all of `again` for `input` and cleans it. False when the memory
// could not be had; nothing was touched then.
bool cleanAgain(const Input& input, CleanAgain& again);

// Loads and judges `input` (loadAndJudgeInput), says `cleaning`, then cleans
// it again into `again`. Returns texts.passed, or the code of the failure it
// said: `noMemory` when the clean does not fit.
template <typename Code>
Code loadAndCleanAgain(const InputStageTexts<Code>& texts, std::string_view cleaning,
                       const Refusal<Code>& noMemory, Input& input, CleanAgain& again) {
  const Code judged = loadAndJudgeInput(texts, input);
  if (judged != texts.passed) return judged;
  say(cleaning);
  if (!cleanAgain(input, again)) return fail(noMemory);
  return texts.passed;
}

}  // namespace qrv
