// Prints each program's exit codes, one program a line ("qrvclean 0 -1 ..."),
// from the programs' own arrays of codes: the list that scripts check the
// guide against, so that a new code cannot be forgotten there.
#include <cstdio>

#include "replace/replace.h"
#include "restore/restore.h"
#include "run/cleaner.h"
#include "setcount/set_count.h"

namespace {

template <typename Code, size_t N>
void print(const char* program, const qrv::CodeLine<Code> (&codes)[N]) {
  std::printf("%s", program);
  for (const auto& c : codes) std::printf(" %d", static_cast<int>(c.code));
  std::printf("\n");
}

}  // namespace

int main() {
  print("qrvclean", qrv::kExitCodes);
  print("qrvsetcount", qrv::kSetCountCodes);
  print("qrvreplace", qrv::kReplaceCodes);
  print("qrvrestore", qrv::kRestoreCodes);
  return 0;
}
