// The operator's guide (docs/operators-guide.md) as an operator uses it:
// they look up the first "Fatal:" line on their screen, knowing the program
// they ran and the error number it ended with. So every such line must have
// a row that quotes it and names that program and number, and no row may
// name one the line never comes with; the table below says which line comes
// with which. Every quote of a console text must be the text byte for byte,
// within one screen line, and stay on one line in the release's README.txt,
// or searching the guide for what the screen says finds nothing. It reads
// texts; it counts nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qrv::test {
namespace {

// A program and an exit status a line is printed with.
using Printed = std::pair<std::string, int>;

struct GuideLine {
  const char* quote;  // as the guide quotes it: a capital letter for a number
  std::vector<Printed> printedWith;
};

// Every "Fatal:" line that opens a failure, as the guide quotes it, and the
// programs and codes it is printed with (run/cleaner.cc, setcount/set_count.cc,
// replace/replace.cc with replace/messages.h, stage/input.h,
// stage/cleaned_output.cc). The error lines themselves are left out: they
// name their code.
const std::vector<GuideLine> kLines = {
    // qrvclean: the same words for an input that cannot be loaded and, after
    // the line that says why, for a clean that could not be written.
    {"Fatal:  Couldn't open file!", {{"qrvclean", -1}, {"qrvclean", -6}}},
    {"Fatal:  Not enough memory to hold the database.", {{"qrvclean", -1}}},
    {"Fatal:  The number of objects found was F, but", {{"qrvclean", -3}}},
    {"Fatal:  N objects unaccounted for during sort process.", {{"qrvclean", -4}}},
    {"Fatal:  Not enough memory for the record tables.", {{"qrvclean", -6}}},
    {"Fatal:  Not enough memory for the text image.", {{"qrvclean", -6}}},
    {"Fatal:  Not enough memory to read the filtered database back.", {{"qrvclean", -6}}},
    {"Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), so writing it",
     {{"qrvclean", -6}}},
    {"Fatal:  Qrvdata.out cannot be looked at, so it cannot be known to be safe to write.",
     {{"qrvclean", -6}}},
    // qrvsetcount.
    {"Fatal:  Qrvdata.out is missing. Run qrvclean in this folder first.", {{"qrvsetcount", -1}}},
    {"Fatal:  Qrvdata.out cannot be looked at, so it cannot be known to be safe to change.",
     {{"qrvsetcount", -1}}},
    {"Fatal:  Couldn't read Qrvdata.out! Nothing was changed.",
     {{"qrvsetcount", -1}, {"qrvreplace", -2}}},
    {"Fatal:  Couldn't open Qrvdata.out:", {{"qrvsetcount", -1}, {"qrvreplace", -2}}},
    {"Fatal:  Couldn't look at Qrvdata.out:", {{"qrvsetcount", -1}, {"qrvreplace", -2}}},
    {"Fatal:  Couldn't read Qrvdata.out:", {{"qrvsetcount", -1}, {"qrvreplace", -2}}},
    {"Fatal:  Qrvdata.out is N bytes long, shorter than the clean of Qrvdata.sds",
     {{"qrvsetcount", -2}, {"qrvreplace", -3}}},
    {"Fatal:  Qrvdata.out is longer than the clean of Qrvdata.sds",
     {{"qrvsetcount", -2}, {"qrvreplace", -3}}},
    {"Fatal:  Qrvdata.out differs from the clean of Qrvdata.sds at byte N",
     {{"qrvsetcount", -2}, {"qrvreplace", -3}}},
    {"Fatal:  Couldn't read Qrvdata.sds! Qrvdata.out can only be checked against it.",
     {{"qrvsetcount", -3}}},
    {"Fatal:  Not enough memory to hold Qrvdata.sds. Nothing was changed.",
     {{"qrvsetcount", -3}, {"qrvreplace", -5}}},
    {"Fatal:  Qrvdata.sds holds F objects but its header says H, so qrvclean",
     {{"qrvsetcount", -4}, {"qrvreplace", -6}}},
    {"Fatal:  N objects of Qrvdata.sds are unaccounted for, so qrvclean cannot",
     {{"qrvsetcount", -4}, {"qrvreplace", -6}}},
    {"Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), and the",
     {{"qrvsetcount", -5}}},
    {"Fatal:  Couldn't write the new Qrvdata.out!", {{"qrvsetcount", -6}}},
    {"Fatal:  Not enough memory to clean Qrvdata.sds again. Nothing was changed.",
     {{"qrvsetcount", -6}, {"qrvreplace", -5}}},
    {"Fatal:  No object count can be right in this header:", {{"qrvsetcount", -7}}},
    // qrvreplace (replace/replace.cc). A line that goes on with a file's
    // name is quoted up to the name.
    {"Fatal:  Qrvdata.out is missing. Run qrvclean, then qrvsetcount, in this folder first.",
     {{"qrvreplace", -1}}},
    {"Fatal:  Couldn't read that backup, so Qrvdata.out is missing and nothing says that",
     {{"qrvreplace", -1}}},
    {"Fatal:  Qrvdata.out is missing, and Qrvdata.sds is not the clean of that backup with",
     {{"qrvreplace", -1}}},
    {"Fatal:  Qrvdata.out cannot be looked at, so it cannot be known to be the clean.",
     {{"qrvreplace", -2}}},
    {"Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked). Nothing was",
     {{"qrvreplace", -2}}},
    {"Fatal:  Qrvdata.out is the clean of Qrvdata.sds, but its header says H objects",
     {{"qrvreplace", -4}}},
    {"Fatal:  No object count can be right in the header of the clean of Qrvdata.sds: run",
     {{"qrvreplace", -4}}},
    {"Fatal:  Couldn't read Qrvdata.sds! Nothing was changed.", {{"qrvreplace", -5}}},
    {"Fatal:  The autosave folder's disk has F bytes free, and the clean needs N",
     {{"qrvreplace", -7}}},
    {"Fatal:  The autosave folder's disk has F bytes free, and the clean and the copied",
     {{"qrvreplace", -7}}},
    {"Fatal:  The database folder's disk has F bytes free, and the copied backup of",
     {{"qrvreplace", -7}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is not a regular file (a folder, pipe or",
     {{"qrvreplace", -8}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is open in another program that may write to",
     {{"qrvreplace", -8}}},
    {"Fatal:  Couldn't read the autosave folder's Qrvdata.sds (see its properties), so it",
     {{"qrvreplace", -8}}},
    {"Fatal:  The backup is not the file as it was checked: another program (the server?)",
     {{"qrvreplace", -9}}},
    {"Fatal:  Qrvdata.out changed after it was checked: another program wrote, replaced or",
     {{"qrvreplace", -9}}},
    {"Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is",
     {{"qrvreplace", -9}}},
    {"Fatal:  Couldn't back up Qrvdata.sds as", {{"qrvreplace", -10}}},
    {"Fatal:  Couldn't back up the autosave folder's Qrvdata.sds as", {{"qrvreplace", -11}}},
    // A copy made as a backup (-10 for Qrvdata.sds's, -11 for the
    // autosave's), or the clean made in the autosave folder (-11).
    {"Fatal:  Every backup name of this second is taken, the last",
     {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't remove the leftover", {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't create", {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't write", {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't flush to the disk", {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't read back", {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't give the new file its name,", {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  What was read back differs from what was written:",
     {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  The disk has F bytes free, and the new file needs N:",
     {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't rename Qrvdata.out to Qrvdata.sds:", {{"qrvreplace", -12}}},
    // Lines of more than one program (stage/messages.h and the same
    // words in a program's own).
    {"Fatal:  Another qrvclean, qrvsetcount or qrvreplace is running in this folder.",
     {{"qrvclean", -1}, {"qrvsetcount", -3}, {"qrvreplace", -5}}},
    {"Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).",
     {{"qrvclean", -6}, {"qrvsetcount", -1}, {"qrvreplace", -2}}},
    {"Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the",
     {{"qrvclean", -1}, {"qrvclean", -6}, {"qrvsetcount", -8}, {"qrvreplace", -9}}},
    {"Fatal:  Qrvdata.sds was cut short while it was being cleaned: another program (the",
     {{"qrvclean", -1}, {"qrvclean", -6}, {"qrvsetcount", -8}, {"qrvreplace", -9}}},
    {"Fatal:  Qrvdata.sds was replaced while it was being cleaned: another program (the",
     {{"qrvclean", -1}, {"qrvclean", -6}, {"qrvsetcount", -8}, {"qrvreplace", -9}}},
    {"Fatal:  Couldn't check that Qrvdata.sds did not change while it was being cleaned:",
     {{"qrvclean", -1}, {"qrvclean", -6}, {"qrvsetcount", -8}, {"qrvreplace", -9}}},
    {"Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).",
     {{"qrvclean", -1}, {"qrvsetcount", -3}, {"qrvreplace", -5}}},
    {"Fatal:  Qrvdata.out.tmp, left by an earlier run or put there by another program, is in",
     {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  Couldn't create Qrvdata.out.tmp:", {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  Couldn't remove the old Qrvdata.out:", {{"qrvclean", -6}}},
    {"Fatal:  Couldn't write Qrvdata.out.tmp:", {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  Couldn't flush Qrvdata.out.tmp to the disk:",
     {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  Couldn't read back Qrvdata.out.tmp:", {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  Couldn't rename Qrvdata.out.tmp to Qrvdata.out:",
     {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  Qrvdata.out.tmp read back other than it was written: the disk, or its",
     {{"qrvclean", -6}, {"qrvsetcount", -6}}},
    {"Fatal:  The disk has F bytes free here, and the clean needs N. Make room",
     {{"qrvclean", -6}, {"qrvsetcount", -6}}},
};

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each console text of the sources' message tables (every header under
// src/ that defines one), split into its screen lines: the string literals
// joined, escapes kept as they are but for the line ends and backslashes.
std::vector<std::string> consoleLines() {
  const std::regex definition(
      R"re(inline constexpr char k\w+\[\] =((?:\s*"(?:[^"\\]|\\.)*")+);)re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::string> lines;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(QRV_SOURCE_DIR) + "/src")) {
    if (entry.path().extension() != ".h") continue;
    const std::string source = readText(entry.path());
    for (auto d = std::sregex_iterator(source.begin(), source.end(), definition);
         d != std::sregex_iterator(); ++d) {
      const std::string pieces = (*d)[1];
      std::string text;
      for (auto l = std::sregex_iterator(pieces.begin(), pieces.end(), literal);
           l != std::sregex_iterator(); ++l) {
        text += (*l)[1];
      }
      text = std::regex_replace(text, std::regex(R"(\\n)"), "\n");
      text = std::regex_replace(text, std::regex(R"(\\\\)"), "\\");
      text = std::regex_replace(text, std::regex(R"(\\")"), "\"");
      std::istringstream split(text);
      for (std::string line; std::getline(split, line);) lines.push_back(line);
    }
  }
  return lines;
}

// Whether `quote` is the start of `line`, a capital letter of the quote
// standing for each "{name}" the run fills in with a number.
bool startsLine(const std::string& line, const std::string& quote) {
  size_t i = 0;
  for (const char c : quote) {
    if (i >= line.size()) return false;
    if (line[i] == '{') {
      if (!std::isupper(static_cast<unsigned char>(c))) return false;
      i = line.find('}', i) + 1;
      continue;
    }
    if (line[i] != c) return false;
    ++i;
  }
  return true;
}

bool startsSomeLine(const std::vector<std::string>& lines, const std::string& quote) {
  for (const std::string& line : lines) {
    if (startsLine(line, quote)) return true;
  }
  return false;
}

bool withinSomeLine(const std::vector<std::string>& lines, const std::string& quote) {
  for (const std::string& line : lines) {
    for (size_t at = 0; at < line.size(); ++at) {
      if (startsLine(line.substr(at), quote)) return true;
    }
  }
  return false;
}

// The guide as the test reads it: the file less its leading comment for
// whoever edits it.
std::string guideText() {
  std::string guide = readText(std::string(QRV_SOURCE_DIR) + "/docs/operators-guide.md");
  const auto end = guide.find("-->");
  if (guide.rfind("<!--", 0) == 0 && end != std::string::npos) guide = guide.substr(end + 3);
  return guide;
}

std::vector<std::string> codeSpans(const std::string& text) {
  std::vector<std::string> spans;
  const std::regex span("`([^`]*)`");
  for (auto s = std::sregex_iterator(text.begin(), text.end(), span); s != std::sregex_iterator();
       ++s) {
    spans.push_back((*s)[1]);
  }
  return spans;
}

bool isLineQuote(const std::string& span) {
  return span.rfind("Fatal:  ", 0) == 0 || span.rfind("Info:   ", 0) == 0;
}

// A table row of the guide that quotes a "Fatal:" line: what its first cell
// names (the programs and codes before the first quote) and quotes.
struct Row {
  std::string text;
  std::set<Printed> named;
  std::vector<std::string> quoted;
};

std::vector<Row> rowsQuotingLines(const std::string& guide) {
  std::vector<Row> rows;
  std::istringstream lines(guide);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) != 0) continue;
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    Row row{cell, {}, {}};
    for (const std::string& span : codeSpans(cell)) {
      if (span.rfind("Fatal:  ", 0) == 0) row.quoted.push_back(span);
    }
    if (row.quoted.empty()) continue;
    const std::string names = cell.substr(0, cell.find("`Fatal:  "));
    const std::regex token(R"(qrvclean|qrvsetcount|qrvreplace|-\d+)");
    std::string program;
    for (auto t = std::sregex_iterator(names.begin(), names.end(), token);
         t != std::sregex_iterator(); ++t) {
      const std::string word = (*t)[0];
      if (word[0] == 'q') {
        program = word;
      } else if (!program.empty()) {
        row.named.insert({program, std::stoi(word)});
      }
    }
    rows.push_back(row);
  }
  return rows;
}

std::string describe(const std::set<Printed>& printed) {
  std::string text;
  for (const auto& [program, status] : printed) {
    text += (text.empty() ? "" : ", ") + program + " " + std::to_string(status);
  }
  return text.empty() ? "nothing" : text;
}

TEST(Guide, TableOfLinesHoldsTheProgramsOwnLines) {
  const std::vector<std::string> lines = consoleLines();
  ASSERT_FALSE(lines.empty());
  for (const GuideLine& known : kLines) {
    EXPECT_TRUE(startsSomeLine(lines, known.quote))
        << "\"" << known.quote << "\" is not how any console line starts";
  }
  // Every line that opens a failure is known, so a new one cannot go
  // without a row.
  for (const std::string& line : lines) {
    if (line.rfind("Fatal:  ", 0) != 0 || line.rfind("Fatal:  Error (-", 0) == 0) continue;
    bool found = false;
    for (const GuideLine& known : kLines) found = found || startsLine(line, known.quote);
    EXPECT_TRUE(found) << "\"" << line << "\" is not in this test's table: add it, then its row";
  }
}

TEST(Guide, EveryRowNamesTheProgramsAndCodesOfItsLines) {
  const std::map<std::string, std::set<Printed>> printedWith = [] {
    std::map<std::string, std::set<Printed>> map;
    for (const GuideLine& known : kLines) {
      map[known.quote] = {known.printedWith.begin(), known.printedWith.end()};
    }
    return map;
  }();
  const std::vector<Row> rows = rowsQuotingLines(guideText());
  ASSERT_FALSE(rows.empty()) << "no row of the guide quotes a Fatal: line";
  std::set<std::pair<std::string, Printed>> covered;
  for (const Row& row : rows) {
    EXPECT_FALSE(row.named.empty()) << "names no program and error: " << row.text;
    for (const std::string& quote : row.quoted) {
      const auto known = printedWith.find(quote);
      if (known == printedWith.end()) {
        ADD_FAILURE() << "\"" << quote << "\" is not in this test's table; row: " << row.text;
        continue;
      }
      for (const Printed& named : row.named) {
        if (known->second.count(named) != 0) {
          covered.insert({quote, named});
        } else {
          ADD_FAILURE() << "\"" << quote << "\" is never printed by " << named.first << " with "
                        << named.second << " (only with " << describe(known->second)
                        << "); row: " << row.text;
        }
      }
    }
  }
  for (const GuideLine& known : kLines) {
    for (const Printed& printed : known.printedWith) {
      EXPECT_EQ(covered.count({known.quote, printed}), 1u)
          << "no row quotes \"" << known.quote << "\" for " << printed.first << " "
          << printed.second;
    }
  }
}

TEST(Guide, QuotesAreTheConsolesWordsWithinOneLine) {
  const std::vector<std::string> lines = consoleLines();
  const std::string guide = guideText();
  for (const std::string& span : codeSpans(guide)) {
    if (isLineQuote(span)) {
      EXPECT_TRUE(startsSomeLine(lines, span)) << "no console line starts \"" << span << "\"";
      continue;
    }
    // Three words or more in a code span are always a quote; hex pairs aside.
    const bool words = std::count(span.begin(), span.end(), ' ') >= 2;
    const bool hexPairs = std::regex_match(span, std::regex("[0-9A-F ]+"));
    if (words && !hexPairs) {
      EXPECT_TRUE(withinSomeLine(lines, span)) << "no console line holds \"" << span << "\"";
    }
  }
  // A quote split across the lines of the file would be split in
  // README.txt as well.
  std::istringstream split(guide);
  int number = 0;
  for (std::string line; std::getline(split, line);) {
    ++number;
    EXPECT_EQ(std::count(line.begin(), line.end(), '`') % 2, 0)
        << "a code span runs past the end of line " << number << ": " << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0)
        << "a quote runs past the end of line " << number << ": " << line;
  }
}

// README.txt as tools/guide-text.sh makes it for the release.
std::string releaseText() {
  const std::string command = "bash '" + std::string(QRV_SOURCE_DIR) + "/tools/guide-text.sh' '" +
                              std::string(QRV_SOURCE_DIR) + "/docs/operators-guide.md'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  if (!pipe) return text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
  return text;
}

TEST(Guide, ReleaseTextKeepsEveryQuoteOnOneLine) {
  const std::string text = releaseText();
  ASSERT_NE(text.find("Operator's guide\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_EQ(text.find('`'), std::string::npos);
  EXPECT_EQ(text.find('|'), std::string::npos);
  EXPECT_EQ(text.find("<!--"), std::string::npos);
  for (const std::string& span : codeSpans(guideText())) {
    if (span.find(' ') == std::string::npos) continue;
    EXPECT_NE(text.find("\"" + span + "\""), std::string::npos)
        << "\"" << span << "\" is not whole on one line of README.txt";
  }
}

}  // namespace
}  // namespace qrv::test
