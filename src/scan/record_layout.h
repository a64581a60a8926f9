// The layout of a database as the cleaner reads it: the header (header.h),
// then records. A record starts 13 bytes before its type tag; its first four
// bytes are a little-endian length field, and the record is the field's value
// plus 8 bytes long. Six bytes at a fixed place in the record are its owner
// key: +38 in a character, +42 in a ship.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/header.h"
#include "scan/type_tag.h"

namespace qrv {

inline constexpr int32_t kTagOffsetInRecord = 13;
inline constexpr int32_t kLengthFieldExtra = 8;
inline constexpr int32_t kOwnerKeyBytes = 6;

// What tells the records of one class apart: their tag and where their key is.
struct RecordLayout {
  std::string_view tag;
  int32_t keyStart;
};

inline constexpr RecordLayout kCharacterLayout{kServCharacterTag, 38};
inline constexpr RecordLayout kShipLayout{kShipTag, 42};

}  // namespace qrv
