// The floors of the house, checked on the sources: every include of src/
// stays in its room or goes down, as src/floors.txt says, and no call goes
// up without one (a template's call found by argument lookup, to a function
// that each program above declares). A header from a floor above compiles
// all the same; only this test stops it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qrv::test {
namespace {

namespace fs = std::filesystem;

using Floors = std::map<std::string, int>;  // room (a folder of src/) -> floor

// Where an include leads.
struct Target {
  // Only kSource has a room to compare with the including file's. For kNowhere, path keeps the
  // name as the include wrote it.
  enum Kind { kSource, kHelper, kNowhere } kind;
  std::string path;  // kSource: under src/ ("io/file.h"); kHelper: under the project
};

// Only the first folder counts, so "scan/a/b.h" is in "scan". A file directly in src/ gives "", a
// room that readFloors() never adds because it skips lines without a word, so whyNot() refuses
// such a file on either side of an include.
std::string roomOf(const std::string& pathInSrc) {
  const size_t slash = pathInSrc.find('/');
  return slash == std::string::npos ? "" : pathInSrc.substr(0, slash);
}

bool isTest(const std::string& pathInSrc) { return pathInSrc.ends_with("_test.cc"); }

// Why `from` (a file under src/) may not include `target`; empty when it may.
std::string whyNot(const Floors& floors, const std::string& from, const Target& target) {
  const std::string room = roomOf(from);
  // This comes before floors.at(), which throws for a room that is not in the map. It also means
  // that a file in an unlisted room is refused whatever it includes.
  if (!floors.contains(room)) return "the room '" + room + "' has no floor in src/floors.txt";
  const int floor = floors.at(room);
  switch (target.kind) {
    case Target::kNowhere:
      return "the file is found nowhere";
    case Target::kHelper:
      if (!isTest(from)) return "a test helper in a file that is no test";
      if (floor == 0) return "the ground floor's tests make their fixtures with it alone";
      return "";
    case Target::kSource:
      break;
  }
  const std::string to = roomOf(target.path);
  if (!floors.contains(to)) return "the room '" + to + "' has no floor in src/floors.txt";
  // The room is compared before the floor, because a room is on its own floor and would otherwise
  // be refused by the next line. With run and setcount both on 5, run to run passes and run to
  // setcount does not. A step down may skip floors: scan (2) may include io (0), while io to scan
  // gives "up from floor 0 to floor 2".
  if (to == room || floors.at(to) < floor) return "";
  if (floors.at(to) == floor) return "another room on the same floor";
  return "up from floor " + std::to_string(floor) + " to floor " + std::to_string(floors.at(to));
}

TEST(Floors, WhatAnIncludeMayReach) {
  // A map of its own keeps these cases independent of src/floors.txt. Two rooms share floor 5 to
  // reach the same-floor refusal.
  const Floors floors = {{"io", 0}, {"bytetext", 1}, {"scan", 2}, {"run", 5}, {"setcount", 5}};
  const struct {
    const char* from;
    Target target;
    bool allowed;
  } kCases[] = {
      {"scan/records.cc", {Target::kSource, "scan/records.h"}, true},
      {"scan/records.cc", {Target::kSource, "bytetext/byte_text.h"}, true},
      {"scan/records.cc", {Target::kSource, "io/array.h"}, true},
      {"io/frame.h", {Target::kSource, "scan/records.h"}, false},
      {"bytetext/byte_text.h", {Target::kSource, "run/messages.h"}, false},
      {"run/cleaner.cc", {Target::kSource, "setcount/set_count.h"}, false},
      {"run/cleaner.cc", {Target::kSource, "nowhere/thing.h"}, false},
      {"nowhere/thing.cc", {Target::kSource, "io/array.h"}, false},
      {"loose.cc", {Target::kSource, "io/array.h"}, false},
      {"scan/records_test.cc", {Target::kHelper, "tests/tables.h"}, true},
      {"scan/records.cc", {Target::kHelper, "tests/tables.h"}, false},
      {"io/whole_file_test.cc", {Target::kHelper, "tests/process.h"}, false},
      {"io/whole_file_test.cc", {Target::kSource, "io/whole_file.h"}, true},
      {"scan/records_test.cc", {Target::kNowhere, "lost.h"}, false},
  };
  for (const auto& c : kCases) {
    // Only whether there is a reason is compared, so the wording in whyNot() can change without
    // touching the cases.
    EXPECT_EQ(whyNot(floors, c.from, c.target).empty(), c.allowed)
        << c.from << " -> " << c.target.path << ": " << whyNot(floors, c.from, c.target);
  }
}

const fs::path kProject = QRV_SOURCE_DIR;
// Must stay below kProject: objects at namespace scope in one file are initialized in the order
// they are defined.
const fs::path kSrc = kProject / "src";

// src/floors.txt: a room and its floor a line; "#" starts a comment.
Floors readFloors() {
  Floors floors;
  std::ifstream in(kSrc / "floors.txt");
  EXPECT_TRUE(in) << "src/floors.txt cannot be read";
  std::string line;
  while (std::getline(in, line)) {
    // Without a "#", find() gives npos and substr() keeps the whole line. A line that is all
    // comment becomes empty and is skipped below.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string room;
    int floor = -1;
    std::string more;
    if (!(words >> room)) continue;
    // Reading a third word has to fail, so "io 0 x" is reported. EXPECT lets the loop go on, so
    // one run reports every bad line.
    EXPECT_TRUE(words >> floor && floor >= 0 && !(words >> more))
        << "src/floors.txt: not 'room floor': " << line;
    // emplace() keeps the first floor of a repeated room and returns false in second.
    EXPECT_TRUE(floors.emplace(room, floor).second) << "src/floors.txt: " << room << " twice";
  }
  return floors;
}

// Where the quoted include `name` of `from` (a file under src/) leads, found
// as the compiler finds it: beside the file first, then on the include path.
Target resolve(const fs::path& from, const std::string& name) {
  for (const fs::path& place : {from.parent_path(), kSrc, kProject / "tests", kProject / "tools"}) {
    const fs::path found = place / name;
    if (!fs::is_regular_file(found)) continue;
    // The canonical path has no ".." or symbolic links left, so "../io/array.h" included from
    // scan/ is judged as "io/array.h", by the folder the file is really in.
    const fs::path real = fs::canonical(found);
    const fs::path inSrc = real.lexically_relative(fs::canonical(kSrc));
    // A relative path that begins with ".." has left src/: tests/tables.h comes out as
    // "../tests/tables.h" and is a helper.
    if (*inSrc.begin() != "..") return {Target::kSource, inSrc.generic_string()};
    return {Target::kHelper, real.lexically_relative(fs::canonical(kProject)).generic_string()};
  }
  return {Target::kNowhere, name};
}

TEST(Floors, EveryRoomHasAFloor) {
  const Floors floors = readFloors();
  // Not recursive: only the folders directly in src/ are rooms. The second loop checks the other
  // way round, for a line whose folder is gone.
  for (const auto& entry : fs::directory_iterator(kSrc)) {
    if (entry.is_directory()) {
      EXPECT_TRUE(floors.contains(entry.path().filename().string()))
          << entry.path().filename() << " has no floor in src/floors.txt";
    }
  }
  for (const auto& [room, floor] : floors) {
    EXPECT_TRUE(fs::is_directory(kSrc / room)) << "src/floors.txt names " << room;
  }
}

TEST(Floors, EveryIncludeStaysInItsRoomOrGoesDown) {
  const Floors floors = readFloors();
  // Group 1 is the opening mark, which tells a quoted include from an angled one, and group 2 is
  // the name. Only blanks may stand before the "#", so an include behind "//" does not match.
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  int32_t checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
    const std::string from = entry.path().lexically_relative(kSrc).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    for (int32_t number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string name = match[2];
      // This first value stands only for an angled include that exists under src/, so writing
      // <io/file.h> does not get round the floors. A quoted one is replaced by what resolve()
      // finds.
      Target target{Target::kSource, name};
      if (match[1] == "\"") {
        target = resolve(entry.path(), name);
      } else if (!fs::is_regular_file(kSrc / name)) {
        continue;  // a system header: <vector>, <unistd.h>, <windows.h>
      }
      EXPECT_EQ(whyNot(floors, from, target), "")
          << "src/" << from << ":" << number << ": " << line;
      ++checked;
    }
  }
  // With nothing matched, the loop above would pass without having checked anything. Skipped
  // system headers do not count towards the 100.
  EXPECT_GT(checked, 100) << "the includes of src/ were not found";
}

using Names = std::set<std::string>;

// The code of a source without its comments and the insides of its quotes,
// so that a word in either is never taken for a call.
std::string codeOf(const std::string& text) {
  static const std::regex kNoise(
      R"(//[^\n]*|/\*[\s\S]*?\*/|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')");
  return std::regex_replace(text, kNoise, " ");
}

// The functions a source declares or defines at its outer level: the name
// before "(" on a line that starts in the first column with a type.
Names declaredIn(const std::string& text) {
  static const std::regex kDeclaration(
      R"((?:^|\n)(?:(?:constexpr|inline|static|extern|consteval|const|unsigned)\s+)*[A-Za-z_][\w:<>,]*(?:\s*[*&]+)?\s+[*&]*([A-Za-z_]\w*)\s*\()");
  Names names;
  const std::string code = codeOf(text);
  for (std::sregex_iterator it(code.begin(), code.end(), kDeclaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The names a source calls (or declares): every word before "(".
Names calledIn(const std::string& text) {
  static const std::regex kCall(R"(\b([A-Za-z_]\w*)\s*\()");
  Names names;
  const std::string code = codeOf(text);
  for (std::sregex_iterator it(code.begin(), code.end(), kCall), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

using Declared = std::map<std::string, Names>;  // room -> the functions its files declare

// The names a source binds for itself: its own functions and its lambdas.
Names ownIn(const std::string& text) {
  static const std::regex kLambda(R"(\b([A-Za-z_]\w*)\s*=\s*\[)");
  Names names = declaredIn(text);
  const std::string code = codeOf(text);
  for (std::sregex_iterator it(code.begin(), code.end(), kLambda), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The names that `text`, a file of `room`, calls and that only the headers
// of rooms it may not include from declare: a call up, or across its floor,
// that no include shows.
Names callsUp(const Floors& floors, const Declared& declared, const std::string& room,
              const std::string& text) {
  Names up;
  const int floor = floors.at(room);
  const Names own = ownIn(text);
  for (const std::string& name : calledIn(text)) {
    if (own.contains(name)) continue;
    bool below = false;
    bool above = false;
    for (const auto& [other, names] : declared) {
      if (!names.contains(name)) continue;
      (other == room || floors.at(other) < floor ? below : above) = true;
    }
    if (above && !below) up.insert(name);
  }
  return up;
}

TEST(Floors, WhatACallMayReach) {
  const Floors floors = {{"io", 0}, {"stage", 4}, {"run", 5}, {"replace", 5}};
  const Declared declared = {
      {"io", declaredIn("void say(int n);\ntemplate <typename C>\nconstexpr int lineOf(C c) {")},
      {"stage", declaredIn("inline Input loadInput(const char* name);")},
      {"run", declaredIn("constexpr Refusal<ExitCode> refusal(ExitCode code) {\nint say(int);\n"
                         "constexpr const char* errorLine(ExitCode code) {")},
      {"replace", declaredIn("ReplaceCode replaceDatabase();")},
  };
  const struct {
    const char* room;
    const char* text;
    Names up;
  } kCases[] = {
      {"io", "template <typename C> auto f(C c) { return refusal(c); }", {"refusal"}},
      {"io", "template <typename C> auto f(C c) { return errorLine(c); }", {"errorLine"}},
      {"io", "int g() { return lineOf(1); }", {}},
      {"io", "void h() { say(1); }", {}},  // declared on both floors: its own is found
      {"io", "void f() { const auto refusal = [](int) { return 1; }; refusal(2); }", {}},
      {"stage", "static int replaceDatabase() { return 0; }\nint x = replaceDatabase();", {}},
      {"io", "// refusal(code) in a comment\nconst char* t = \"refusal(x)\";", {}},
      {"stage", "auto t = loadInput(\"a\"); auto u = refusal(x);", {"refusal"}},
      {"run", "auto r = refusal(c); auto i = loadInput(n);", {}},
      {"run", "auto c = replaceDatabase();", {"replaceDatabase"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(callsUp(floors, declared, c.room, c.text), c.up) << c.room << ": " << c.text;
  }
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream whole;
  whole << in.rdbuf();
  return whole.str();
}

bool isSource(const fs::directory_entry& entry) {
  const std::string extension = entry.path().extension().string();
  return entry.is_regular_file() && (extension == ".cc" || extension == ".h");
}

TEST(Floors, NoCallGoesUpWithoutAnInclude) {
  const Floors floors = readFloors();
  Declared declared;
  for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
    if (!isSource(entry)) continue;
    const std::string from = entry.path().lexically_relative(kSrc).generic_string();
    // A source's own functions are out of reach of every other file.
    if (isTest(from) || !floors.contains(roomOf(from)) || !from.ends_with(".h")) continue;
    declared[roomOf(from)].merge(declaredIn(readWhole(entry.path())));
  }
  EXPECT_TRUE(declared["io"].contains("refusalIn")) << "the declarations of src/ were not found";
  for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
    if (!isSource(entry)) continue;
    const std::string from = entry.path().lexically_relative(kSrc).generic_string();
    if (isTest(from) || !floors.contains(roomOf(from))) continue;
    for (const std::string& name :
         callsUp(floors, declared, roomOf(from), readWhole(entry.path()))) {
      ADD_FAILURE() << "src/" << from << " calls " << name
                    << ", which only a room it may not include from declares";
    }
  }
}

}  // namespace
}  // namespace qrv::test
