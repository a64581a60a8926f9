#include "stage/input.h"

namespace qrv {

std::string_view inputChangeLine(FileChange change) {
  switch (change) {
    case FileChange::kUnchanged:
      break;
    case FileChange::kChanged:
      return stagetext::kInputChanged;
    case FileChange::kCutShort:
      return stagetext::kInputCutShort;
    case FileChange::kReplaced:
      return stagetext::kInputReplaced;
  }
  return {};
}

OutputTarget checkOutputTarget() {
  const FileIdentity output = identifyFile(kOutputFileName);
  switch (output.kind) {
    case FileKind::kMissing:
      return OutputTarget::kMissing;
    case FileKind::kOther:
      return OutputTarget::kNotAFile;
    case FileKind::kUnknown:
    case FileKind::kInUse:
      return OutputTarget::kUnknown;
    case FileKind::kRegular:
      break;
  }
  return sameFile(output, identifyFile(kInputFileName)) ? OutputTarget::kIsTheInput
                                                        : OutputTarget::kOwnFile;
}

}  // namespace qrv
