// Which records leave the database: every character shorter than 219 bytes,
// and every ship that no kept character owns. No other class is removed.
// Records with a negative length (kDamagedLength among them) break the layout
// and are always kept.
#pragma once

#include <cstdint>

#include "scan/record_table.h"

namespace qrv {

inline constexpr int32_t kShortCharacterLength = 219;

// Flag i = 1 when character i is shorter than 219 bytes, else 0.
void flagShortCharacters(RecordTable& characters);

// Flag j = 0 when some kept character (flag 0) has a key equal to ship j's,
// else 1; a damaged ship is kept all the same. `keptKeys` is scratch the
// caller provides, with characters.count entries. The outcome is that of
// comparing every kept character's key text with every ship's; a sorted copy
// of the kept keys makes it cost n log n instead of their product.
void flagUnownedShips(const RecordTable& characters, RecordTable& ships, OwnerKey* keptKeys);

}  // namespace qrv
