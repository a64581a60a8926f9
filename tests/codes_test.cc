// Each program's table of codes: every failure code's error line names that
// very code, so a line can never be wired to another code's failure.
#include <gtest/gtest.h>

#include <string>

#include "run/cleaner.h"
#include "setcount/set_count.h"

namespace qrv {
namespace {

template <typename Code>
void expectLinesNameTheirCodes(std::initializer_list<Code> codes) {
  for (const Code code : codes) {
    const int value = static_cast<int>(code);
    const std::string line = errorLine(code);
    if (value == 0) {
      EXPECT_EQ(line, "");
      continue;
    }
    EXPECT_EQ(line.rfind("Fatal:  Error (" + std::to_string(value) + ") encountered.", 0), 0u)
        << value << ": " << line;
  }
}

TEST(Codes, EveryErrorLineNamesItsCode) {
  expectLinesNameTheirCodes({ExitCode::kSuccess, ExitCode::kInputNotLoaded,
                             ExitCode::kCountMismatch, ExitCode::kObjectsUnaccounted,
                             ExitCode::kOutputStageFailed});
  expectLinesNameTheirCodes({SetCountCode::kDone, SetCountCode::kOutputNotLoaded,
                             SetCountCode::kOutputNotTheClean, SetCountCode::kInputNotLoaded,
                             SetCountCode::kInputNotCleanable, SetCountCode::kOutputIsTheInput,
                             SetCountCode::kNotWritten, SetCountCode::kNoCountAgrees});
}

}  // namespace
}  // namespace qrv
