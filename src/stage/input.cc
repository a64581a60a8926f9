#include "stage/input.h"

#include <chrono>
#include <thread>

#include "io/file_error.h"
#include "io/file_identity.h"

namespace qrv {

void sayIfWriterUnchecked(const WholeFile& file, const std::string& name) {
  if (file.writerCheck == WriterCheck::kMade) return;
  say(stagetext::kWriterNotChecked);
  sayVerbatim(name);
  say(file.writerCheck == WriterCheck::kNotOwner ? stagetext::kWriterNotCheckedNotOwner
                                                 : stagetext::kWriterNotCheckedNoLeases);
}

void sayInputChange(const FileCheck& check) {
  switch (check.change) {
    case FileChange::kUnchanged:
      break;
    case FileChange::kChanged:
      say(stagetext::kInputChanged);
      break;
    case FileChange::kCutShort:
      say(stagetext::kInputCutShort);
      break;
    case FileChange::kReplaced:
      say(stagetext::kInputReplaced);
      break;
    // The only case printed in three parts: the opening text has no line end, so the system's
    // reason and then kReasonEnd must follow it in this order.
    case FileChange::kCannotCheck:
      say(stagetext::kCannotCheckInput);
      sayVerbatim(fileErrorText(check.error));
      say(stagetext::kReasonEnd);
      break;
  }
}

void sleepMilliseconds(int32_t milliseconds) {
  // Blocks for at least the time given, so three looks of 200 ms take 600 ms or more.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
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
  // Only a regular file gets this far; its identity is compared because the two names always
  // differ, even when a link makes them one file.
  return sameFile(output, identifyFile(kInputFileName)) ? OutputTarget::kIsTheInput
                                                        : OutputTarget::kOwnFile;
}

}  // namespace qrv
