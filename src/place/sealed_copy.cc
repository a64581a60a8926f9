#include "place/sealed_copy.h"

#include <algorithm>
#include <cstring>

#include "io/access.h"
#include "stage/names.h"

namespace qrv {
namespace {

// A whole file as a sealed file's source: the copy is checked against the
// bytes it was made from, and made only while the original is as it was.
struct CopySource {
  const WholeFile& file;
  const char* name;  // the original's, looked at again before the rename
  int64_t filled = 0;
};

int32_t fillCopy(void* context, uint8_t* into, int32_t capacity) {
  CopySource& copy = *static_cast<CopySource*>(context);
  const auto n = static_cast<int32_t>(std::min<int64_t>(capacity, copy.file.length - copy.filled));
  std::memcpy(into, copy.file.bytes + copy.filled, static_cast<size_t>(n));
  copy.filled += n;
  return n;
}

bool checkCopy(void* context, const uint8_t* got, int64_t at, int32_t n) {
  const CopySource& copy = *static_cast<const CopySource*>(context);
  return at >= 0 && n >= 0 && at + n <= copy.file.length &&
         std::memcmp(got, copy.file.bytes + at, static_cast<size_t>(n)) == 0;
}

bool originalStillStands(void* context, bool last) {
  const CopySource& copy = *static_cast<const CopySource*>(context);
  const CheckDepth depth = last ? CheckDepth::kBytes : CheckDepth::kTimes;
  return checkFileUnchanged(copy.name, copy.file, depth).change == FileChange::kUnchanged;
}

}  // namespace

Sealed sealCopy(const char* original, const WholeFile& file, const char* finalName,
                uint8_t* window) {
  CopySource copy{.file = file, .name = original};
  const ByteSource source{
      .length = file.length, .fill = fillCopy, .check = checkCopy, .context = &copy};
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
