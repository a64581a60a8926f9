// The operator's guide (docs/operators-guide.md) as an operator uses it:
// they search it for the words on their screen, knowing the program they
// ran and the error line it ended with. So every line an operator acts on
// has a table row that quotes its leading words, and every quote is the
// screen's words byte for byte: no quote holds a number the run fills in
// (the guide writes a capital letter outside the quote there), and none runs
// across a screen line, a line of the guide or a line of the release's
// README.txt. A row of a "Fatal:" line names the programs and error numbers
// it comes with, and quotes the error line of each, as the programs' own
// arrays of codes give it; the table below says which line comes with which.
// It reads texts; it counts nothing.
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

#include "replace/replace.h"
#include "restore/restore.h"
#include "run/cleaner.h"
#include "setcount/set_count.h"

namespace qrv::test {
namespace {

// A program and an exit status a line is printed with.
using Printed = std::pair<std::string, int>;

struct GuideLine {
  const char* quote;  // the line's leading words, as the guide quotes them
  std::vector<Printed> printedWith;
};

// Every "Fatal:" line that opens a failure, by its leading words (up to its
// first number or name, or the words after a number it begins with), and
// the programs and codes it is printed with (run/cleaner.cc,
// setcount/set_count.cc, replace/replace.cc with replace/messages.h,
// stage/input.h, stage/cleaned_output.cc). The error lines themselves are
// left out: they come from each program's array of codes.
const std::vector<GuideLine> kLines = {
    // qrvclean: the same words for an input that cannot be loaded and, after
    // the line that says why, for a clean that could not be written.
    {"Fatal:  Couldn't open file!", {{"qrvclean", -1}, {"qrvclean", -6}}},
    {"Fatal:  Not enough memory to hold the database.", {{"qrvclean", -1}}},
    {"Fatal:  The number of objects found was", {{"qrvclean", -3}}},
    {"objects unaccounted for during sort process.", {{"qrvclean", -4}}},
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
    {"Fatal:  Qrvdata.out is too short to be the cleaned Qrvdata.sds: it has",
     {{"qrvsetcount", -2}, {"qrvreplace", -3}}},
    {"Fatal:  Qrvdata.out is too long to be the cleaned Qrvdata.sds, which has",
     {{"qrvsetcount", -2}, {"qrvreplace", -3}}},
    {"Fatal:  Qrvdata.out is not the cleaned Qrvdata.sds: the two differ at byte",
     {{"qrvsetcount", -2}, {"qrvreplace", -3}}},
    {"Fatal:  Couldn't read Qrvdata.sds! Qrvdata.out can only be checked against it.",
     {{"qrvsetcount", -3}}},
    {"Fatal:  Not enough memory to hold Qrvdata.sds. Nothing was changed.",
     {{"qrvsetcount", -3}, {"qrvreplace", -5}}},
    {"Fatal:  Qrvdata.sds cannot be cleaned: it holds", {{"qrvsetcount", -4}, {"qrvreplace", -6}}},
    {"Fatal:  Qrvdata.sds cannot be cleaned:", {{"qrvsetcount", -4}, {"qrvreplace", -6}}},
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
    {"Fatal:  Qrvdata.out is missing, and Qrvdata.sds is not that backup, cleaned and",
     {{"qrvreplace", -1}}},
    {"Fatal:  Qrvdata.out cannot be looked at, so it cannot be checked.", {{"qrvreplace", -2}}},
    {"Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked). Nothing was",
     {{"qrvreplace", -2}}},
    {"Fatal:  Qrvdata.out is the cleaned Qrvdata.sds, but its count is not set: its",
     {{"qrvreplace", -4}}},
    {"Fatal:  No object count can be right in the header of the cleaned Qrvdata.sds:",
     {{"qrvreplace", -4}}},
    {"Fatal:  Couldn't read Qrvdata.sds! Nothing was changed.", {{"qrvreplace", -5}}},
    {"Fatal:  Not enough room in the autosave folder: its disk has", {{"qrvreplace", -7}}},
    {"Fatal:  Not enough room in the database folder: its disk has", {{"qrvreplace", -7}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is not a regular file (a folder, pipe or",
     {{"qrvreplace", -8}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is open in another program that may write to",
     {{"qrvreplace", -8}, {"qrvrestore", -7}}},
    {"Fatal:  Couldn't read the autosave folder's Qrvdata.sds (see its properties), so it",
     {{"qrvreplace", -8}}},
    {"Fatal:  The backup is not the file as it was checked: another program (the server?)",
     {{"qrvreplace", -9}}},
    {"Fatal:  Qrvdata.out changed after it was checked: another program wrote, replaced or",
     {{"qrvreplace", -9}}},
    {"Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is",
     {{"qrvreplace", -9}, {"qrvrestore", -9}}},
    {"Fatal:  Couldn't back up Qrvdata.sds as", {{"qrvreplace", -10}}},
    {"Fatal:  Couldn't back up the autosave folder's Qrvdata.sds as", {{"qrvreplace", -11}}},
    {"Fatal:  Couldn't check that the autosave folder's Qrvdata.sds did not change while this",
     {{"qrvreplace", -11}}},
    // A copy made as a backup (-10 for Qrvdata.sds's, -11 for the
    // autosave's), or the cleaned database made in the autosave folder (-11).
    {"Fatal:  Every backup name of this second is taken, the last",
     {{"qrvreplace", -10}, {"qrvreplace", -11}}},
    {"Fatal:  Couldn't rename Qrvdata.out to Qrvdata.sds:", {{"qrvreplace", -12}}},
    // Links and second names, refused before anything changes.
    {"Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not the database",
     {{"qrvreplace", -5}}},
    {"Fatal:  Qrvdata.out is a link (a symbolic link or a junction), not a file of its",
     {{"qrvreplace", -2}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is a link (a symbolic link or a",
     {{"qrvreplace", -8}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is Qrvdata.sds or Qrvdata.out itself",
     {{"qrvreplace", -8}, {"qrvrestore", -7}}},
    // A save at the last moment, found after the names were exchanged.
    {"Fatal:  Another program (the server?) wrote", {{"qrvreplace", -9}}},
    {"Fatal:  Another program (the server?) saved", {{"qrvreplace", -9}}},
    {"Fatal:  Qrvdata.sds is open in another program that may write to it (the server?),",
     {{"qrvreplace", -9}}},
    {"Fatal:  Couldn't put the server's new Qrvdata.sds back under its name: it is",
     {{"qrvreplace", -9}}},
    // Lines of more than one program (stage/messages.h and the same
    // words in a program's own).
    {"Fatal:  Another program holds this folder, most likely a second qrvclean,",
     {{"qrvclean", -1}, {"qrvsetcount", -3}, {"qrvreplace", -5}, {"qrvrestore", -4}}},
    {"Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a",
     {{"qrvclean", -1}, {"qrvsetcount", -3}, {"qrvreplace", -5}, {"qrvrestore", -4}}},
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
     {{"qrvclean", -1}, {"qrvsetcount", -3}, {"qrvreplace", -5}, {"qrvrestore", -4}}},
    // A sealed file's stop, the file's name filled in: Qrvdata.out.tmp for
    // qrvclean and qrvsetcount, a backup's copy (-10) or the autosave's new
    // file (-11) for qrvreplace.
    {", left by an earlier run or put there by another program, is in",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Couldn't create",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Couldn't remove the old", {{"qrvclean", -6}}},
    {"Fatal:  Couldn't write",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Couldn't flush",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Couldn't read back",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Couldn't rename",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"read back other than it was written: the disk, or its",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Not enough room for",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Another program removed or replaced",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    // qrvrestore (restore/restore.cc, restore/steps.cc with
    // restore/messages.h).
    {"Fatal:  There is no backup of Qrvdata.sds in this folder, so there is nothing to go",
     {{"qrvrestore", -1}}},
    {"Fatal:  No backup of Qrvdata.sds in this folder is a file of its own: each name of",
     {{"qrvrestore", -1}}},
    {"Fatal:  Couldn't read that backup whole, or it cannot be cleaned, so Qrvdata.sds",
     {{"qrvrestore", -2}}},
    {"Fatal:  Not enough memory to clean that backup again. Nothing was changed.",
     {{"qrvrestore", -2}}},
    {"Fatal:  Qrvdata.sds is not the cleaned database of that backup: the server has",
     {{"qrvrestore", -3}}},
    {"Fatal:  Qrvdata.sds is neither that backup nor that backup cleaned with its count",
     {{"qrvrestore", -3}}},
    {"Fatal:  Qrvdata.sds.tmp is there, and it is neither that backup nor its clean: it",
     {{"qrvrestore", -3}}},
    {"Fatal:  The autosave folder, or the saves folder that holds it, is a link (a",
     {{"qrvreplace", -8}, {"qrvrestore", -7}}},
    {"Fatal:  The autosave folder's Qrvdata.sds.tmp is there, and it is neither the",
     {{"qrvreplace", -8}, {"qrvrestore", -6}}},
    {"Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not a database of",
     {{"qrvrestore", -4}}},
    {"Fatal:  Couldn't read Qrvdata.sds, so it cannot be checked against that backup.",
     {{"qrvrestore", -4}}},
    {"Fatal:  Qrvdata.out is a link (a symbolic link or a junction). Going back keeps the",
     {{"qrvrestore", -5}}},
    {"Fatal:  Qrvdata.out is there, and it is not the cleaned database of that backup.",
     {{"qrvrestore", -5}}},
    {"Fatal:  Qrvdata.out cannot be looked at or read, so it cannot be kept or replaced.",
     {{"qrvrestore", -5}}},
    {"Fatal:  The autosave folder's Qrvdata.sds is not the cleaned database: the server",
     {{"qrvrestore", -6}}},
    {"Fatal:  The autosave folder's Qrvdata.sds, or its backup, is a link (a symbolic",
     {{"qrvrestore", -7}}},
    {"Fatal:  Couldn't read the autosave folder's Qrvdata.sds or its backup whole (a",
     {{"qrvrestore", -7}}},
    {"Fatal:  That backup is not a whole database: its header's object count is not the",
     {{"qrvrestore", -7}}},
    {"Fatal:  Not enough room on the disk of the folder below: it has", {{"qrvrestore", -8}}},
    {"Fatal:  A backup changed while it was read: another program wrote, replaced or",
     {{"qrvrestore", -9}}},
    {"Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at",
     {{"qrvrestore", -9}}},
    {"Fatal:  The backup's copy changed after it was checked: another program wrote,",
     {{"qrvrestore", -9}}},
    {"Fatal:  Couldn't swap the server's new file back under its name: it is",
     {{"qrvrestore", -9}}},
    {"Fatal:  Couldn't move the cleaned database away from the autosave folder:",
     {{"qrvrestore", -11}}},
    {"Fatal:  Couldn't put the backup's copy in place of",
     {{"qrvrestore", -11}, {"qrvrestore", -12}}},
    // A link found after a step (stage/messages.h and replace/hand_messages.h;
    // the sealed file's, for its new file or the autosave's old one).
    {"Fatal:  Another program put a link (a symbolic link or a junction) in place of",
     {{"qrvclean", -6},
      {"qrvsetcount", -6},
      {"qrvreplace", -9},
      {"qrvreplace", -10},
      {"qrvreplace", -11},
      {"qrvrestore", -10},
      {"qrvrestore", -11},
      {"qrvrestore", -12}}},
    {"Fatal:  Another program moved a file this run had checked away, and put a link",
     {{"qrvreplace", -9}, {"qrvrestore", -9}}},
    {"Fatal:  A link (a symbolic link or a junction) is Qrvdata.sds now: another program",
     {{"qrvreplace", -9}}},
    {"Fatal:  Another program holds the autosave folder, most likely a run in another",
     {{"qrvreplace", -8}, {"qrvrestore", -7}}},
    {"Fatal:  Qrvdata.lock in the autosave folder cannot be opened as the lock that",
     {{"qrvreplace", -8}, {"qrvrestore", -7}}},
    {"Fatal:  Couldn't check whether another program (the server?) has Qrvdata.sds open",
     {{"qrvrestore", -4}}},
    {"Fatal:  Couldn't check whether another program (the server?) has the autosave",
     {{"qrvrestore", -7}}},
};

// The "Info:" lines that only say what a run is doing, or that it goes on as
// it should, by their leading words: nothing to act on, so no row. Every
// other "Info:" line, and every line of the state a run leaves (a text that
// begins on a continuation line), has a row.
const std::vector<std::string> kProgressLines = {
    "Info:   Database opened.",
    "Info:   Reading database into the buffer...",
    "Info:   Now counting objects manually, to be sure value is correct...",
    "Info:   Objects found match the database object count.",
    "Info:   Sorting objects, this may take a few minutes.",
    "Info:   Finished object sorting.",
    "Info:   Database clean is in progress...",
    "Info:   Getting new object count...",
    "Info:   New object count is:",
    "Info:   Database object count:",
    "Info:   File object count:",
    "Info:   Qrvdata.sds read.",
    "Info:   The backup read.",
    "Info:   Cleaning it again in memory, to check Qrvdata.out against it...",
    "Info:   Cleaning it again in memory, to check Qrvdata.sds against it...",
    "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with",
    "Info:   Writing",
    "Info:   Object count changed from",
    "Info:   The autosave folder is",
    "Info:   Qrvdata.sds backed up as",
    "Info:   Qrvdata.sds copied and checked as",
    "Info:   The autosave folder's Qrvdata.sds backed up (a link) as",
    "Info:   The autosave folder's Qrvdata.sds copied and checked as",
    "Info:   The cleaned database written there, checked and renamed to",
    "Info:   Qrvdata.out renamed to Qrvdata.sds, replacing the old one.",
    "Info:   The newest backup is",
    "Info:   That cleaning's backup of the autosave folder's Qrvdata.sds is",
    "Info:   The autosave folder's Qrvdata.sds is the cleaned database.",
    "Info:   The cleaned database written, checked and renamed to Qrvdata.out:",
    "Info:   The autosave's backup copied, checked and renamed to",
    "Info:   The backup copied, checked and renamed to Qrvdata.sds.",
};

constexpr char kFatal[] = "Fatal:  ";
constexpr char kInfo[] = "Info:   ";
constexpr char kContinued[] = "        ";
constexpr char kErrorLineStart[] = "Fatal:  Error (";

bool startsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each console text of the sources' message tables (every header under
// src/ that defines one), split into its screen lines: the string literals
// joined, escapes kept as they are but for the line ends and backslashes. A
// "{name}" stands where the run writes a number.
std::vector<std::vector<std::string>> consoleTexts() {
  const std::regex definition(
      R"re(inline constexpr char k\w+\[\] =((?:\s*"(?:[^"\\]|\\.)*")+);)re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::vector<std::vector<std::string>> texts;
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
      std::vector<std::string> lines;
      std::istringstream split(text);
      for (std::string line; std::getline(split, line);) lines.push_back(line);
      texts.push_back(lines);
    }
  }
  return texts;
}

template <typename Code, size_t N>
void addErrorLines(const char* program, const CodeLine<Code> (&codes)[N],
                   std::map<Printed, std::string>& lines) {
  for (const CodeLine<Code>& c : codes) {
    if (static_cast<int>(c.code) == 0) continue;
    std::string line(refusal(c.code, {}).codeLine);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines[{program, static_cast<int>(c.code)}] = line;
  }
}

// The error line of every failure code of every program.
std::map<Printed, std::string> errorLines() {
  std::map<Printed, std::string> lines;
  addErrorLines("qrvclean", kExitCodes, lines);
  addErrorLines("qrvsetcount", kSetCountCodes, lines);
  addErrorLines("qrvreplace", kReplaceCodes, lines);
  addErrorLines("qrvrestore", kRestoreCodes, lines);
  return lines;
}

// Every screen line a program can print, the error lines included.
std::vector<std::string> consoleLines() {
  std::vector<std::string> lines;
  for (const auto& text : consoleTexts()) lines.insert(lines.end(), text.begin(), text.end());
  for (const auto& [printed, line] : errorLines()) lines.push_back(line);
  return lines;
}

// The words of a line between the numbers the run fills in.
std::vector<std::string> literalPieces(const std::string& line) {
  std::vector<std::string> pieces;
  size_t at = 0;
  for (size_t open; (open = line.find('{', at)) != std::string::npos;) {
    pieces.push_back(line.substr(at, open - at));
    at = line.find('}', open) + 1;
  }
  pieces.push_back(line.substr(at));
  return pieces;
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What an operator searches for: the line's words up to its first number,
// or, when it begins with one, the words after it.
std::string leadingWords(const std::string& line) {
  for (const std::string& piece : literalPieces(line)) {
    const std::string words = trimmed(piece);
    if (!words.empty() && words != "Fatal:" && words != "Info:") return words;
  }
  return "";
}

int wordCount(const std::string& text) {
  std::istringstream split(text);
  int count = 0;
  for (std::string word; split >> word;) ++count;
  return count;
}

// Whether a search for `quote` finds a line with these leading words: the
// quote is all of them, or their start up to a word's end and three words
// or more besides the "Fatal:" or "Info:" it may begin with.
bool finds(const std::string& quote, const std::string& leading) {
  if (quote.empty() || !startsWith(leading, quote)) return false;
  if (quote.size() == leading.size()) return true;
  const bool prefixed = startsWith(quote, kFatal) || startsWith(quote, kInfo);
  return leading[quote.size()] == ' ' && wordCount(quote) - (prefixed ? 1 : 0) >= 3;
}

// A line an operator may look up: a "Fatal:" or "Info:" line, or the first
// line of a text that begins on a continuation line (what a failure left).
// Error lines aside.
struct LookedUp {
  std::string line;
  bool fatal;
};

std::vector<LookedUp> linesToLookUp() {
  std::vector<LookedUp> lines;
  for (const auto& text : consoleTexts()) {
    for (size_t i = 0; i < text.size(); ++i) {
      const std::string& line = text[i];
      if (startsWith(line, kErrorLineStart)) continue;
      const bool state = i == 0 && startsWith(line, kContinued) && !trimmed(line).empty();
      if (startsWith(line, kFatal) || startsWith(line, kInfo) || state) {
        lines.push_back({line, startsWith(line, kFatal)});
      }
    }
  }
  return lines;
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
  return startsWith(span, "Fatal:") || startsWith(span, "Info:");
}

bool isKey(const std::string& span) {
  return std::any_of(kLines.begin(), kLines.end(),
                     [&](const GuideLine& known) { return span == known.quote; });
}

// A table row of the guide: its first cell, what that names (the programs
// and codes before its first quote of a line), its code spans, and those of
// the whole row.
struct Row {
  std::string text;
  std::set<Printed> named;
  std::vector<std::string> spans;
  std::vector<std::string> rowSpans;
};

std::vector<Row> tableRows(const std::string& guide) {
  std::vector<Row> rows;
  std::istringstream lines(guide);
  for (std::string line; std::getline(lines, line);) {
    if (!startsWith(line, "| ") || startsWith(line, "|-")) continue;
    const std::string cell = line.substr(2, line.find(" |", 1) - 2);
    Row row{cell, {}, codeSpans(cell), codeSpans(line)};
    size_t namesEnd = cell.size();
    for (const std::string& span : row.spans) {
      if (isLineQuote(span) || isKey(span)) {
        namesEnd = cell.find("`" + span + "`");
        break;
      }
    }
    const std::string names = cell.substr(0, namesEnd);
    const std::regex token(R"(qrvclean|qrvsetcount|qrvreplace|qrvrestore|-\d+)");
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
  const std::vector<LookedUp> lines = linesToLookUp();
  ASSERT_FALSE(lines.empty());
  for (const GuideLine& known : kLines) {
    EXPECT_TRUE(std::any_of(
        lines.begin(), lines.end(),
        [&](const LookedUp& l) { return l.fatal && finds(known.quote, leadingWords(l.line)); }))
        << "\"" << known.quote << "\" is not the leading words of any Fatal: line";
  }
  // Every line that opens a failure is known, so a new one cannot go
  // without a row.
  for (const LookedUp& line : lines) {
    if (!line.fatal) continue;
    const std::string leading = leadingWords(line.line);
    EXPECT_TRUE(std::any_of(kLines.begin(), kLines.end(),
                            [&](const GuideLine& known) { return finds(known.quote, leading); }))
        << "\"" << line.line << "\" is not in this test's table: add it by \"" << leading
        << "\", then its row";
  }
  for (const std::string& progress : kProgressLines) {
    EXPECT_TRUE(std::any_of(
        lines.begin(), lines.end(),
        [&](const LookedUp& l) { return !l.fatal && finds(progress, leadingWords(l.line)); }))
        << "\"" << progress << "\" is no Info: line's leading words";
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
  const std::map<Printed, std::string> codes = errorLines();
  ASSERT_FALSE(codes.empty());
  std::set<std::pair<std::string, Printed>> covered;
  std::set<Printed> named;
  int rowsOfLines = 0;
  for (const Row& row : tableRows(guideText())) {
    const bool quotesLines = std::any_of(row.spans.begin(), row.spans.end(), [](const auto& s) {
      return startsWith(s, kFatal) || isKey(s);
    });
    if (!quotesLines) continue;
    ++rowsOfLines;
    EXPECT_FALSE(row.named.empty()) << "names no program and error: " << row.text;
    for (const Printed& p : row.named) {
      named.insert(p);
      const auto line = codes.find(p);
      if (line == codes.end()) {
        ADD_FAILURE() << p.first << " has no code " << p.second << "; row: " << row.text;
      } else if (std::find(row.spans.begin(), row.spans.end(), line->second) == row.spans.end()) {
        ADD_FAILURE() << "does not quote \"" << line->second << "\" for " << p.first << " "
                      << p.second << "; row: " << row.text;
      }
    }
    for (const std::string& span : row.spans) {
      if (startsWith(span, kErrorLineStart)) {
        EXPECT_TRUE(std::any_of(
            row.named.begin(), row.named.end(),
            [&](const Printed& p) { return codes.count(p) != 0 && codes.at(p) == span; }))
            << "\"" << span << "\" is the error line of none of " << describe(row.named)
            << "; row: " << row.text;
        continue;
      }
      if (!startsWith(span, kFatal) && !isKey(span)) continue;
      const auto known = printedWith.find(span);
      if (known == printedWith.end()) {
        ADD_FAILURE() << "\"" << span << "\" is not in this test's table; row: " << row.text;
        continue;
      }
      for (const Printed& p : row.named) {
        if (known->second.count(p) != 0) {
          covered.insert({span, p});
        } else {
          ADD_FAILURE() << "\"" << span << "\" is never printed by " << p.first << " with "
                        << p.second << " (only with " << describe(known->second)
                        << "); row: " << row.text;
        }
      }
    }
  }
  ASSERT_GT(rowsOfLines, 0) << "no row of the guide quotes a Fatal: line";
  for (const GuideLine& known : kLines) {
    for (const Printed& printed : known.printedWith) {
      EXPECT_EQ(covered.count({known.quote, printed}), 1u)
          << "no row quotes \"" << known.quote << "\" for " << printed.first << " "
          << printed.second;
    }
  }
  for (const auto& [printed, line] : codes) {
    EXPECT_EQ(named.count(printed), 1u)
        << "no row for " << printed.first << " " << printed.second << ", \"" << line << "\"";
  }
}

TEST(Guide, EveryLineAnOperatorActsOnHasARow) {
  std::vector<std::string> quoted;
  for (const Row& row : tableRows(guideText())) {
    quoted.insert(quoted.end(), row.rowSpans.begin(), row.rowSpans.end());
  }
  for (const LookedUp& line : linesToLookUp()) {
    if (line.fatal) continue;  // the table of lines above holds them
    const std::string leading = leadingWords(line.line);
    const auto found = [&](const std::string& quote) { return finds(quote, leading); };
    if (std::any_of(kProgressLines.begin(), kProgressLines.end(), found)) continue;
    EXPECT_TRUE(std::any_of(quoted.begin(), quoted.end(), found))
        << "no row of the guide quotes \"" << leading << "\" (\"" << line.line << "\")";
  }
}

TEST(Guide, QuotesAreTheConsolesWordsWithinOneLine) {
  const std::vector<std::string> lines = consoleLines();
  const std::string guide = guideText();
  const auto startsALine = [&](const std::string& span) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return startsWith(literalPieces(line).front(), span);
    });
  };
  const auto withinALine = [&](const std::string& span) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      for (const std::string& piece : literalPieces(line)) {
        if (piece.find(span) != std::string::npos) return true;
      }
      return false;
    });
  };
  for (const std::string& span : codeSpans(guide)) {
    // A line's start, up to its first number at most.
    if (isLineQuote(span)) {
      EXPECT_TRUE(startsALine(span))
          << "no console line starts \"" << span << "\", up to its first number";
      continue;
    }
    // Three words or more in a code span are always a quote; hex pairs aside.
    const bool words = wordCount(span) >= 3;
    const bool hexPairs = std::regex_match(span, std::regex("[0-9A-F ]+"));
    if (words && !hexPairs) {
      EXPECT_TRUE(withinALine(span))
          << "no console line holds \"" << span << "\" between its numbers";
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

// A line of README.txt is wider than 80 columns only where one quote,
// under its indent, is longer: a quote is never broken.
TEST(Guide, ReleaseTextIsWiderThan80ColumnsOnlyForAQuote) {
  const std::string text = releaseText();
  const std::regex quoteAlone(R"re( *\(?"[^"]*"[.,:;)]*)re");
  std::istringstream split(text);
  for (std::string line; std::getline(split, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() <= 80) continue;
    EXPECT_TRUE(std::regex_match(line, quoteAlone)) << line.size() << " columns: " << line;
  }
}

}  // namespace
}  // namespace qrv::test
