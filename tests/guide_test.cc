// The operator's guide has a row for every "Fatal:" line either program can
// print: each message table's texts are read from the sources, and the words
// that open each line must be found in the guide, as an operator who reads
// them on the console would look for them. It reads texts; it counts
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace qrv::test {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each text of a message table: its string literals joined, escapes kept
// as they are but for the line ends.
std::vector<std::string> tableTexts(const std::string& source) {
  std::vector<std::string> texts;
  const std::regex definition(
      R"re(inline constexpr char k\w+\[\] =((?:\s*"(?:[^"\\]|\\.)*")+);)re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (auto d = std::sregex_iterator(source.begin(), source.end(), definition);
       d != std::sregex_iterator(); ++d) {
    const std::string pieces = (*d)[1];
    std::string text;
    for (auto l = std::sregex_iterator(pieces.begin(), pieces.end(), literal);
         l != std::sregex_iterator(); ++l) {
      text += (*l)[1];
    }
    texts.push_back(std::regex_replace(text, std::regex(R"(\\n)"), "\n"));
  }
  return texts;
}

// The words an operator would search the guide for: the line's opening,
// up to a number the run fills in or the end of its first sentence.
std::string openingWords(std::string line) {
  line = line.substr(0, line.find('\n'));
  if (line.rfind('{', 0) == 0) line = line.substr(line.find('}') + 1);
  line = line.substr(0, line.find_first_of("{:(!,"));
  line = line.substr(0, line.find(". "));
  std::istringstream words(line);
  std::string word;
  std::string opening;
  for (int n = 0; n < 5 && words >> word; ++n) opening += (opening.empty() ? "" : " ") + word;
  while (!opening.empty() && (opening.back() == ',' || opening.back() == '.')) opening.pop_back();
  return opening;
}

TEST(Guide, HasARowForEveryFatalLine) {
  const std::string readme = readText(std::string(QRV_SOURCE_DIR) + "/README.md");
  const auto start = readme.find("<!-- operators-guide:start -->");
  const auto end = readme.find("<!-- operators-guide:end -->");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string guide = readme.substr(start, end - start);
  guide.erase(std::remove(guide.begin(), guide.end(), '`'), guide.end());
  for (const char* table :
       {"src/run/messages.h", "src/setcount/messages.h", "src/stage/messages.h"}) {
    const std::vector<std::string> texts =
        tableTexts(readText(std::string(QRV_SOURCE_DIR) + "/" + table));
    EXPECT_FALSE(texts.empty()) << table << " was not read";
    for (const std::string& text : texts) {
      if (text.rfind("Fatal:  ", 0) != 0) continue;
      const std::string opening = openingWords(text.substr(8));
      // The error lines are found by their code, each in its program's rows.
      if (opening.rfind("Error (-", 0) == 0) continue;
      EXPECT_NE(guide.find(opening), std::string::npos)
          << table << ": no row in the guide for \"" << opening << "\"";
    }
  }
}

}  // namespace
}  // namespace qrv::test
