// Scratch folders and files made with the standard library alone: io's own
// tests use them so that io is tested with nothing built above it, and the
// tests above (tests/process.h) take the same ones. The one content the
// tests seal, too, through io's own source of bytes in memory.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/memory_source.h"
#include "io/sealed_file.h"

namespace qrv::iotest {

// A new empty folder, removed with all it holds when it goes, also when a
// test took its own write permission away.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrvtest.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() {
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

// Runs `body` with the current folder set to `dir`, then goes back.
template <typename Body>
void inScratchFolder(const TempDir& dir, Body&& body) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir.path);
  body();
  std::filesystem::current_path(home);
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) throw std::runtime_error("cannot write " + path);
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when anything is there under `path`, a link to nothing included.
inline bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Plain bytes to seal (io/sealed_file.h), served by io's one source of
// bytes in memory, and an old file under the final name checked by `askOld`
// against `oldLoaded`, each name it is asked under noted.
struct SealContent {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> oldLoaded = {};
  std::vector<std::string> oldAskedAs = {};
  BytesInMemory memory = {};

  ByteSource source() {
    memory = {.bytes = bytes.data(), .length = static_cast<int64_t>(bytes.size())};
    return sourceOf(memory);
  }
  static bool askOld(void* context, const char* oldName) {
    auto& c = *static_cast<SealContent*>(context);
    c.oldAskedAs.emplace_back(oldName);
    return readFile(oldName) == c.oldLoaded;
  }
};

}  // namespace qrv::iotest
