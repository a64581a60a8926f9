// The file calls on a real exFAT file system served through FUSE, as Linux
// serves a removable disk of that kind: no hard links, no no-replace
// rename, no swap of two names, no owners. Each test makes an image of
// 8 MiB, attaches it to a loop device and mounts it in a scratch folder;
// where this machine cannot (not root, no FUSE, the tools missing:
// tools/install-test-deps.sh --exfat installs them) it is skipped, and says
// why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/access.h"
#include "io/file_error.h"
#include "io/folders.h"
#include "io/link_probe.h"
#include "io/name_changes.h"
#include "io/sealed_file.h"
#include "io/test_exfat.h"
#include "io/test_files.h"

namespace qrv {
namespace {

using Bytes = std::vector<uint8_t>;

class ExFatThroughFuse : public testing::Test {
 protected:
  void SetUp() override {
    mount_ = std::make_unique<iotest::ExFatMount>(dir_.file("mount"));
    if (!mount_->mounted()) GTEST_SKIP() << mount_->why();
  }
  std::string file(const char* name) const { return mount_->path() + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> all = namesInFolder(mount_->path().c_str(), "");
    std::erase_if(all, [](const std::string& n) { return n == "." || n == ".."; });
    std::sort(all.begin(), all.end());
    return all;
  }

  iotest::TempDir dir_;
  std::unique_ptr<iotest::ExFatMount> mount_;
};

TEST_F(ExFatThroughFuse, ANewNameGivenOnlyWhileFree) {
  iotest::writeFile(file("a"), {1, 2});
  iotest::writeFile(file("b"), {3});
  const FileResult taken = giveNewName(file("a").c_str(), file("b").c_str());
  EXPECT_FALSE(taken.ok());
  EXPECT_TRUE(nameTaken(taken.error)) << describe(taken);
  EXPECT_EQ(iotest::readFile(file("b")), (Bytes{3}));
  const FileResult given = giveNewName(file("a").c_str(), file("c").c_str());
  ASSERT_TRUE(given.ok()) << describe(given);
  EXPECT_EQ(iotest::readFile(file("c")), (Bytes{1, 2}));
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(ExFatThroughFuse, KeepsNoHardLinksAndCannotSwapNames) {
  EXPECT_FALSE(keepsHardLinks(mount_->path().c_str(), {.file = "probe", .link = "probe.link"}));
  iotest::writeFile(file("a"), {1});
  iotest::writeFile(file("b"), {2});
  const FileResult exchanged = exchangeNames(file("a").c_str(), file("b").c_str());
  EXPECT_FALSE(exchanged.ok());
  EXPECT_TRUE(exchangeUnsupported(exchanged.error)) << describe(exchanged);
  EXPECT_EQ(iotest::readFile(file("a")), (Bytes{1}));
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
}

using Content = iotest::SealContent;

// The old file is checked in place, the owner refused, the sealing done
// all the same; a changed old file stays.
TEST_F(ExFatThroughFuse, SealedFileCheckingTheOldInPlace) {
  const FileAccess access{true, false, 1234, 1234, 0640};
  for (const Bytes& old : {Bytes{9, 9}, Bytes{9, 8}, Bytes{}}) {
    if (!old.empty()) iotest::writeFile(file("final.dat"), old);
    Content content{{1, 2, 3, 4, 5, 6, 7}};
    content.oldLoaded = {9, 9};
    SealOptions options;
    options.oldStillStands = {Content::askOld, &content};
    options.access = &access;
    std::vector<uint8_t> window(5);
    const Sealed sealed = sealNewFile(file("final.dat").c_str(), file("final.dat.tmp").c_str(),
                                      content.source(), options, window.data(), 5);
    const bool changed = old == Bytes{9, 8};
    EXPECT_EQ(sealed.step, changed ? SealStep::kOldChanged : SealStep::kSealed)
        << old.size() << fileErrorText(sealed.error);
    EXPECT_EQ(static_cast<int>(content.oldAskedAs.size()), old.empty() ? 0 : 1);
    EXPECT_EQ(iotest::readFile(file("final.dat")), changed ? old : content.bytes);
    if (!changed) {
      EXPECT_FALSE(sealed.accessGiven.owner);
    }
    EXPECT_EQ(names(), std::vector<std::string>{"final.dat"});
    removeName(file("final.dat").c_str());
  }
}

}  // namespace
}  // namespace qrv
