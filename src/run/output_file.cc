/*
 * Judges the output name, then opens, writes and re-reads that file. The steps depend on their
 * order: the judgement must precede the open, which truncates, and the write closes the stream
 * before the read-back opens the file by name.
 */
#include "run/output_file.h"

#include <csignal>
#include <cstring>

#include "run/file_identity.h"
#include "run/input_file.h"

namespace qrv {

OutputTarget checkOutputTarget() {
  const FileIdentity output = identifyFile(kOutputFileName);
  switch (output.kind) {
    case FileKind::kMissing:
      // Kept apart from kOwnFile because runStages picks its failure texts by whether an output
      // existed before the run.
      return OutputTarget::kMissing;
    case FileKind::kOther:
      return OutputTarget::kNotAFile;
    case FileKind::kUnknown:
      return OutputTarget::kUnknown;
    case FileKind::kRegular:
      break;
  }
  return sameFile(output, identifyFile(kInputFileName)) ? OutputTarget::kIsTheInput
                                                        : OutputTarget::kOwnFile;
}

bool openFilteredDatabase(std::ofstream& out) {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  out.open(kOutputFileName, std::ios::out | std::ios::binary | std::ios::trunc);
  return out.is_open();
}

bool writeFilteredDatabase(std::ofstream& out, const uint8_t* bytes, int32_t length) {
  out.write(reinterpret_cast<const char*>(bytes), length);
  out.close();
  return !out.fail();
}

ReadBack readBackFilteredDatabase(const uint8_t* written, int32_t length, uint8_t* buffer) {
  // Comparing only after a complete read keeps leftover buffer contents out of the result.
  if (!readFileInto(kOutputFileName, length, buffer)) return ReadBack::kCannotRead;
  return std::memcmp(buffer, written, static_cast<size_t>(length)) == 0 ? ReadBack::kMatches
                                                                        : ReadBack::kDiffers;
}

}  // namespace qrv
