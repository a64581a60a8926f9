/*
 * Puts a FileResult into words: the step, the name if there is one, then the platform's text for
 * the error number.
 */
#include "io/file_error.h"

namespace qrv {
namespace {

const char* wordFor(FileStep step) {
  switch (step) {
    case FileStep::kNone:
      return "done";
    case FileStep::kCreate:
      return "create";
    case FileStep::kWrite:
      return "write";
    case FileStep::kFlush:
      return "flush";
    case FileStep::kRewind:
      return "rewind";
    case FileStep::kClose:
      return "close";
    case FileStep::kRemove:
      return "remove";
    case FileStep::kRename:
      return "rename";
    case FileStep::kReplace:
      return "replace";
    case FileStep::kExchange:
      return "exchange";
    case FileStep::kLink:
      return "link";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn of
  // a step that has no word.
  return "?";
}

}  // namespace

std::string describe(const FileResult& result) {
  std::string words = wordFor(result.failed);
  if (result.ok()) return words;
  // An open file has no name, so a full disk on Linux reads "write: No space left on device".
  if (!result.name.empty()) words += " " + result.name;
  return words + ": " + fileErrorText(result.error);
}

}  // namespace qrv
