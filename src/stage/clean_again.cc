/*
 * Gets the window and the census-sized tables first and runs the clean only once both are had,
 * since the clean works in that memory.
 */
#include "stage/clean_again.h"

#include "io/sealed_file.h"

namespace qrv {

bool cleanAgain(const Input& input, CleanAgain& again) {
  again.window = allocateBytes(kReadBackWindowLength);
  if (!again.window || allocateCleanMemory(input.census, input.file.length, again.memory) !=
                           CleanMemoryShortfall::kNone) {
    return false;
  }
  again.clean = cleanImage(input.file.bytes, input.file.length, again.memory);
  return true;
}

}  // namespace qrv
