/*
 * Finds records by looking for a tag at every byte of the image, then builds the output from a
 * mask of removed bytes. The characters are gone through before the ships, because a ship stays or
 * goes by the keys of the characters kept, wherever in the image they lie. The image itself is not
 * altered, so no removal shifts a later offset.
 */
#include "oracle.h"

#include <cstring>
#include <string>

namespace qrv::oracle {
namespace {

struct Record {
  bool inside = false;  // past the header, whole, and its length reaches past its tag
  bool keyInside = false;
  int64_t offset = 0;
  int64_t length = 0;
  std::string key;
};

std::vector<Record> records(const uint8_t* bytes, size_t n, std::string_view tag, int64_t keyAt) {
  std::vector<Record> found;
  for (size_t p = 0; p + tag.size() <= n; ++p) {
    if (std::memcmp(bytes + p, tag.data(), tag.size()) != 0) continue;
    Record r;
    // Negative for a tag in the first 13 bytes, hence the signed type. With keyAt 38, a tag at 100
    // gives offset 87 and key bytes 125 to 130.
    r.offset = static_cast<int64_t>(p) - 13;
    const int64_t size = static_cast<int64_t>(n);
    r.keyInside = r.offset + keyAt >= 0 && r.offset + keyAt + 6 <= size;
    if (r.keyInside) r.key.assign(bytes + r.offset + keyAt, bytes + r.offset + keyAt + 6);
    if (r.offset >= 8 && r.offset + 4 <= size) {
      const uint32_t field = bytes[r.offset] | bytes[r.offset + 1] << 8 |
                             bytes[r.offset + 2] << 16 | uint32_t{bytes[r.offset + 3]} << 24;
      // The sum wraps before the cast: a field of 0xFFFFFFFF gives 7, which fails the tagEnd test.
      r.length = static_cast<int32_t>(field + 8u);  // the field is 32 bits wide, length too
      const auto tagEnd = static_cast<int64_t>(13 + tag.size());
      r.inside = r.keyInside && r.length >= tagEnd && r.offset + r.length <= size;
    }
    found.push_back(r);
  }
  return found;
}

}  // namespace

int32_t plainCount(const uint8_t* bytes, size_t n, std::string_view tag) {
  int32_t count = 0;
  for (size_t p = 0; p + tag.size() <= n; ++p) {
    if (std::memcmp(bytes + p, tag.data(), tag.size()) == 0) ++count;
  }
  return count;
}

std::vector<uint8_t> filtered(const uint8_t* bytes, size_t n) {
  std::vector<bool> removed(n, false);
  const auto remove = [&](const Record& r) {
    for (int64_t i = r.offset; i < r.offset + r.length; ++i) removed[static_cast<size_t>(i)] = true;
  };
  std::vector<std::string> keptKeys;
  for (const Record& c : records(bytes, n, "?AVtServCharacter@@", 38)) {
    if (c.inside && c.length < 219) {
      remove(c);
    } else if (c.keyInside) {
      // A character that is not whole still keeps its ships, as long as its key can be read.
      keptKeys.push_back(c.key);
    }
  }
  for (const Record& s : records(bytes, n, "?AVtShip@@", 42)) {
    bool owned = false;
    for (const std::string& k : keptKeys) owned = owned || k == s.key;
    if (s.inside && !owned) remove(s);
  }
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n; ++i) {
    if (!removed[i]) out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace qrv::oracle
