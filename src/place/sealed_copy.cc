#include "place/sealed_copy.h"

#include "io/access.h"
#include "io/memory_source.h"
#include "stage/names.h"

namespace qrv {
namespace {

// A whole file as a sealed file's source: the copy is checked against the
// bytes it was made from, and made only while the original is as it was.
struct CopySource {
  const WholeFile& file;
  const char* name;  // the original's, looked at again before the rename
  BytesInMemory bytes = {.bytes = file.bytes, .length = file.length};
};

bool originalStillStands(void* context, bool last) {
  const CopySource& copy = *static_cast<const CopySource*>(context);
  const CheckDepth depth = last ? CheckDepth::kBytes : CheckDepth::kTimes;
  return checkFileUnchanged(copy.name, copy.file, depth).change == FileChange::kUnchanged;
}

}  // namespace

Sealed sealCopy(const char* original, const WholeFile& file, const char* finalName,
                uint8_t* window) {
  CopySource copy{.file = file, .name = original};
  const ByteSource source = sourceOf(copy.bytes);
  // A copy is never more open than its original, whoever may read it.
  const FileAccess access = accessOf(original);
  const SealOptions options{
      .oldGoesFirst = false,
      .mayReplace = false,
      .inputStillStands = {originalStillStands, &copy},
      .oldStillStands = {},
      .access = access.known ? &access : nullptr,
  };
  return sealNewFile(finalName, newFileNameFor(finalName).c_str(), source, options, window,
                     kReadBackWindowLength);
}

}  // namespace qrv
