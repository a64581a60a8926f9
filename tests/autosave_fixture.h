// A database folder beside a server's autosave folder, as the programs that
// put a database in place find them: root/db holds a small Qrvdata.sds and
// is the current folder while the fixture stands; root/saves/Auto Save/ is
// made on request; the database's clean is made again in memory with its
// count, as qrvreplace holds it, and its bytes are at hand.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dbgen/dbgen.h"
#include "io/test_files.h"
#include "place/counted_clean.h"
#include "stage/clean_again.h"
#include "stage/counted_header.h"
#include "stage/names.h"

namespace qrv::test {

struct AutosaveFixture {
  iotest::TempDir root;
  std::string db = root.file("db");
  std::string saves = root.file("saves");
  std::string folder = root.file("saves/Auto Save");
  std::string file = folder + "/" + kInputFileName;
  std::vector<uint8_t> database = gen::generateDatabase(gen::smallShape(40));
  std::vector<uint8_t> clean;  // the counted clean's bytes
  Input input;
  CleanAgain again;
  CountedHeader header;
  std::filesystem::path home = std::filesystem::current_path();

  AutosaveFixture() {
    std::filesystem::create_directory(db);
    iotest::writeFile(db + "/" + kInputFileName, database);
    std::filesystem::current_path(db);
    EXPECT_EQ(loadWholeFile(kInputFileName, input.file), LoadResult::kLoaded);
    input.census = takeCensus(input.file.bytes, input.file.length);
    EXPECT_TRUE(cleanAgain(input, again));
    header = settleCountedHeader(again.clean);
    EXPECT_TRUE(header.settled);
    CleanOutput output{{again.clean, header.bytes}};
    const ByteSource source = cleanSource(output);
    std::vector<uint8_t> window(kReadBackWindowLength);
    while (static_cast<int64_t>(clean.size()) < source.length) {
      const int32_t n = source.fill(source.context, window.data(), kReadBackWindowLength);
      if (n <= 0) break;
      clean.insert(clean.end(), window.begin(), window.begin() + n);
    }
    EXPECT_EQ(static_cast<int64_t>(clean.size()), source.length);
    EXPECT_NE(clean, database);
  }
  ~AutosaveFixture() { std::filesystem::current_path(home); }
  AutosaveFixture(const AutosaveFixture&) = delete;
  AutosaveFixture& operator=(const AutosaveFixture&) = delete;

  CountedClean counted() { return {input, again.clean, header, again.window.get()}; }
  void makeFolder() { std::filesystem::create_directories(folder); }
  // The autosave folder with its Qrvdata.sds holding `bytes`.
  void putFile(const std::vector<uint8_t>& bytes) {
    makeFolder();
    iotest::writeFile(file, bytes);
  }
};

}  // namespace qrv::test
