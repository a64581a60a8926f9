// Character and ship records: where they start and how long they are (the
// layout is in record_layout.h). Each operation fills a column of a record
// table whose count is the census count of its class.
//
// A record that breaks the layout can only come from a damaged file: it
// starts inside the header or before the image, its key bytes or its byte
// range reach past the end of the image, or its length does not reach past
// the end of its own tag (a negative length, or a length field of 0xFFFFFFF8
// and up that wraps to a small one, included). Its length is stored as
// kDamagedLength, and the removal rules keep every such record: removing it
// would cut the header, a tag, or bytes that belong to no record.
#pragma once

#include <cstdint>

#include "scan/record_layout.h"
#include "scan/record_table.h"

namespace qrv {

// The length of a record that breaks the layout.
inline constexpr int32_t kDamagedLength = -1;

// Fills the offset column of each table with the offset of every character
// and every ship record, in increasing order, both classes in one scan of the
// image. At most table.count records are found for each; rows left over get
// an offset of -1.
void findRecordOffsets(const uint8_t* bytes, int32_t length, RecordTable& characters,
                       RecordTable& ships);

// Fills the length column from the offsets: the length field + 8, computed
// in 32-bit arithmetic, or kDamagedLength for a record that breaks the layout
// of its class.
void readRecordLengths(const uint8_t* bytes, int32_t imageLength, const RecordLayout& layout,
                       RecordTable& table);

}  // namespace qrv
