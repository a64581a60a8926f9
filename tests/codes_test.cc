// Each program's array of codes: every failure code's error line names that
// very code, and no code is listed twice, so a line can never be wired to
// another code's failure.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "replace/replace.h"
#include "restore/restore.h"
#include "run/cleaner.h"
#include "setcount/set_count.h"

namespace qrv {
namespace {

template <typename Code, size_t N>
void expectLinesNameTheirCodes(const std::string& program, const CodeLine<Code> (&codes)[N]) {
  SCOPED_TRACE(program);
  std::set<int> seen;
  for (const CodeLine<Code>& c : codes) {
    const int value = static_cast<int>(c.code);
    SCOPED_TRACE("code " + std::to_string(value));
    EXPECT_TRUE(seen.insert(value).second) << value << " listed twice";
    const std::string line(refusal(c.code, {}).codeLine);
    EXPECT_EQ(line, c.line) << value;
    if (value == 0) {
      EXPECT_EQ(line, "");
      continue;
    }
    EXPECT_EQ(line.rfind("Fatal:  Error (" + std::to_string(value) + ") encountered.", 0), 0u)
        << value << ": " << line;
  }
  EXPECT_EQ(seen.count(0), 1u) << "success is a code too";
}

TEST(Codes, EveryErrorLineNamesItsCode) {
  expectLinesNameTheirCodes("qrvclean", kExitCodes);
  expectLinesNameTheirCodes("qrvsetcount", kSetCountCodes);
  expectLinesNameTheirCodes("qrvreplace", kReplaceCodes);
  expectLinesNameTheirCodes("qrvrestore", kRestoreCodes);
}

}  // namespace
}  // namespace qrv
