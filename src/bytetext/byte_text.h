// Byte texts: the three-character text form in which the cleaner compares,
// keys and copies image bytes. "+" or "-" (top bit clear or set), then the two
// uppercase hexadecimal digits of the byte's 8-bit pattern: "+00".."+7F",
// "-80".."-FF". Distinct bytes have distinct texts, so comparing texts gives
// the result of comparing bytes. The clean works on these texts rather than
// on raw bytes so that a removed byte can be marked in place by a text of the
// same width, "OUT", that no byte's text can ever equal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qrv {

using ByteText = std::string;

inline constexpr int32_t kByteTextLength = 3;

// Returned by textToByte for a string that is no byte text (the removal
// marker, lowercase digits, a sign that disagrees with the first digit, ...).
inline constexpr int32_t kNotAByteText = -129;

namespace detail {
constexpr std::array<std::array<char, kByteTextLength>, 256> makeByteTexts() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<std::array<char, kByteTextLength>, 256> texts{};
  for (int v = 0; v < 256; ++v) {
    texts[v] = {v < 0x80 ? '+' : '-', kDigits[v >> 4], kDigits[v & 15]};
  }
  return texts;
}

constexpr std::array<int8_t, 256> makeHexValues() {
  std::array<int8_t, 256> values{};
  for (auto& v : values) v = -1;
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<int8_t>(c - 'A' + 10);
  return values;
}
}  // namespace detail

// The 256 byte texts, indexed by the byte's unsigned value. Fixed at compile
// time: nothing is formatted at run time.
inline constexpr auto kByteTexts = detail::makeByteTexts();
inline constexpr auto kHexValues = detail::makeHexValues();

// A text cell: the three characters of a text and a zero terminator in one
// 32-bit word, the first character in the low byte. Texts held as cells
// compare as whole words, and many at a time in vector code.
using TextCell = uint32_t;

// The cell of a three-character text.
constexpr TextCell textCell(std::string_view text) {
  return TextCell{static_cast<uint8_t>(text[0])} | TextCell{static_cast<uint8_t>(text[1])} << 8 |
         TextCell{static_cast<uint8_t>(text[2])} << 16;
}

namespace detail {
constexpr std::array<TextCell, 256> makeByteTextCells() {
  std::array<TextCell, 256> cells{};
  for (int v = 0; v < 256; ++v) {
    cells[v] = textCell(std::string_view(kByteTexts[v].data(), kByteTexts[v].size()));
  }
  return cells;
}
}  // namespace detail

// The cells of the 256 byte texts, indexed like kByteTexts.
inline constexpr auto kByteTextCells = detail::makeByteTextCells();

// The cell of byte b's text, looked up: one load, for code that takes a byte
// at a time.
inline TextCell byteTextCell(uint8_t b) { return kByteTextCells[b]; }

// The same cell, computed: for loops over many bytes, which the compiler
// makes vector code only without a table lookup. '+' and '-' are two apart,
// and a digit past '9' is 7 further on.
inline TextCell computeByteTextCell(uint8_t b) {
  const TextCell v = b;
  const TextCell hi = v >> 4, lo = v & 15;
  const TextCell sign = '+' + (v >> 7) * 2;
  const TextCell hiDigit = '0' + hi + (hi > 9 ? 7 : 0);
  const TextCell loDigit = '0' + lo + (lo > 9 ? 7 : 0);
  return sign | hiDigit << 8 | loDigit << 16;
}

// The byte (its 8-bit pattern) whose text is in `cell`, for every byte text
// cell; for any other cell (the removal marker, ...) the result means
// nothing, so the caller tells those apart first. Arithmetic on the two
// digits at once, no table and no branch, so that a loop of these becomes
// vector code: a digit's value is its low four bits, plus 9 for 'A'..'F'
// (0x41..0x46, the only digits with bit 6 set).
inline uint8_t byteOfTextCell(TextCell cell) {
  const TextCell digits = cell >> 8;  // the high digit in the low byte, the low digit above
  const TextCell values = (digits & 0x0F0F) + 9 * (digits >> 6 & 0x0101);
  return static_cast<uint8_t>(values << 4 | values >> 8);
}

// The instruction sets that the loops over many text cells (the text image's
// build and assembly) are built for, narrowest first. The program is built
// for the oldest processor it must run on; each loop is built again for the
// wider sets and the widest that the processor and its system run is taken.
enum class VectorLevel : int32_t {
  kBaseline,  // what the build targets: SSE2 on x86-64, the plain i686 on 32-bit x86
  kAvx2,
  kAvx512,  // AVX-512 F, BW, CD, DQ and VL (x86-64-v4)
};
inline constexpr int32_t kVectorLevels = 3;

// The widest level this processor runs, looked up the first time it is asked
// and the level the loops then run at; kBaseline off x86 and where the
// compiler cannot ask the processor.
VectorLevel widestVectorLevel();

// "baseline", "avx2" or "avx512".
const char* vectorLevelName(VectorLevel level);

// The text of byte b (taken as a signed value, as image bytes are) as a view
// of the constant table. Allocates nothing; the owner keys are made of
// these, while the tag tests compare whole cells (byteTextCell).
inline std::string_view byteTextView(int8_t b) {
  const auto& t = kByteTexts[static_cast<uint8_t>(b)];
  return std::string_view(t.data(), t.size());
}

// The text of byte b as a new string owned by the caller: the codec's own
// conversion, for a caller that keeps texts. The run keeps none; it works on
// the views and cells above.
ByteText byteToText(int8_t b);

// The signed value (-128..127) of the byte whose text is `text`; the caller
// stores its low eight bits. kNotAByteText for any other string.
inline int32_t textToByte(std::string_view text) {
  if (text.size() != static_cast<size_t>(kByteTextLength)) return kNotAByteText;
  const int hi = kHexValues[static_cast<uint8_t>(text[1])];
  const int lo = kHexValues[static_cast<uint8_t>(text[2])];
  if (hi < 0 || lo < 0) return kNotAByteText;
  const int value = hi * 16 + lo;
  // The sign must agree with the top bit: "+80" and "-7F" are no byte texts.
  if (text[0] != kByteTexts[value][0]) return kNotAByteText;
  return value < 0x80 ? value : value - 256;
}

}  // namespace qrv
