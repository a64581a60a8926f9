// Which records leave the database: every character shorter than 219 bytes,
// and every ship that no kept character owns. No other class is removed.
// Records with a negative length (kDamagedLength among them) break the layout
// and are always kept.
#pragma once

#include <cstdint>

#include "scan/record_table.h"

namespace qrv {

inline constexpr int32_t kShortCharacterLength = 219;

// Character i is removed (1) when it is shorter than 219 bytes, else kept (0).
void flagShortCharacters(RecordTable& characters);

// Ship j is removed unless some kept character has a key equal to its own; a
// damaged ship is kept all the same. The outcome is that of comparing every
// kept character's key text with every ship's; a sorted copy of the kept
// keys makes it cost n log n instead of their product.
// REQUIRES: every character's removal is final (flagShortCharacters).
// REQUIRES: `keptOrder` is scratch with characters.count entries.
void flagUnownedShips(const RecordTable& characters, RecordTable& ships, int32_t* keptOrder);

}  // namespace qrv
