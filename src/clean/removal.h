// Which records leave the database: every character shorter than 219 bytes,
// and every ship that no kept character owns. No other class is removed.
// Records with a negative length (kDamagedLength among them) lie outside
// the data model and are always kept.
#pragma once

#include <cstdint>

#include "scan/owner_key.h"

namespace qrv {

inline constexpr int32_t kShortCharacterLength = 219;

// flags[i] = 1 when character i is shorter than 219 bytes, else 0.
uint8_t* flagShortCharacters(const int32_t* lengths, int32_t count, uint8_t* flags);

// shipFlags[j] = 0 when some kept character (flag 0) has a key equal to ship
// j's, else 1; a damaged ship (negative length) is kept all the same.
// `keptKeys` is scratch the caller provides, with characterCount entries. The
// outcome is that of comparing every kept character's key text with every
// ship's; a sorted copy of the kept keys makes it cost n log n instead of
// their product.
uint8_t* flagUnownedShips(const uint8_t* characterFlags, int32_t characterCount, int32_t shipCount,
                          const OwnerKey* shipKeys, const OwnerKey* characterKeys,
                          const int32_t* shipLengths, OwnerKey* keptKeys, uint8_t* shipFlags);

// The sum of the lengths of all removed records, characters first. Summed
// in 64 bits: a damaged file must not overflow it.
int64_t sumRemovedBytes(const uint8_t* shipFlags, const uint8_t* characterFlags,
                        int32_t characterCount, int32_t shipCount, const int32_t* characterLengths,
                        const int32_t* shipLengths);

}  // namespace qrv
