/*
 * Checks the byte text codec in both directions, first on worked pairs and then over all 256 byte
 * values, holding the string, the view, the table cell and the computed cell to one another.
 * Strings outside the text form must decode to kNotAByteText.
 */
#include "bytetext/byte_text.h"

#include <gtest/gtest.h>

#include <set>

namespace qrv {
namespace {

TEST(ByteText, Examples) {
  const struct {
    uint8_t byte;
    const char* text;
  } kCases[] = {{0x00, "+00"}, {0x05, "+05"}, {0x0A, "+0A"}, {0x3F, "+3F"}, {0x7F, "+7F"},
                {0x80, "-80"}, {0xAB, "-AB"}, {0xDB, "-DB"}, {0xFF, "-FF"}};
  for (const auto& c : kCases) {
    // The cast makes 0xAB the signed value -85, which textToByte must reach from "-AB" as 171 -
    // 256.
    const auto b = static_cast<int8_t>(c.byte);
    EXPECT_EQ(byteToText(b), c.text) << int{c.byte};
    EXPECT_EQ(byteTextView(b), c.text) << int{c.byte};
    EXPECT_EQ(textToByte(c.text), b) << c.text;
  }
}

TEST(ByteText, EveryByteHasItsOwnThreeCharacterTextAndComesBack) {
  std::set<std::string> seen;
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<int8_t>(v);
    const ByteText text = byteToText(b);
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0], v < 0x80 ? '+' : '-');
    EXPECT_EQ(std::stoi(text.substr(1), nullptr, 16), v);
    // std::stoi also accepts lowercase digits, so the uppercase form needs this separate
    // comparison.
    EXPECT_EQ(text.substr(1), [v] {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", v);
      return std::string(digits);
    }());
    const int32_t back = textToByte(text);
    EXPECT_EQ(back, v < 0x80 ? v : v - 256);
    EXPECT_EQ(static_cast<uint8_t>(back), v);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 256u);
}

TEST(ByteText, EveryByteTextCellHoldsItsTextAndDecodesAsTheText) {
  for (int v = 0; v < 256; ++v) {
    const auto b = static_cast<int8_t>(v);
    const TextCell cell = byteTextCell(static_cast<uint8_t>(v));
    EXPECT_EQ(cell, textCell(byteTextView(b))) << v;
    EXPECT_EQ(computeByteTextCell(static_cast<uint8_t>(v)), cell) << v;
    EXPECT_EQ(cell >> 24, 0u) << v << ": the terminator";
    EXPECT_EQ(static_cast<int8_t>(byteOfTextCell(cell)), textToByte(byteTextView(b))) << v;
  }
}

TEST(ByteText, StringsThatAreNoByteTextDecodeToTheNoTextValue) {
  // "OUT" fails because 'U' has no hexadecimal value, while "*00" passes the digit test and is
  // refused only at the sign.
  for (const char* text : {"OUT", "", "+0", "+000", "+0a", "-ff", "+80", "-7F", "*00", "+G0"}) {
    EXPECT_EQ(textToByte(text), kNotAByteText) << text;
  }
}

}  // namespace
}  // namespace qrv
