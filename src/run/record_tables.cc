/*
 * Allocates the parallel arrays of a record table, fills one table for characters and one for
 * ships, and turns their flags into the byte ranges to remove. Index i means the same record in
 * each array of a table, so judgeRecords must have filled both tables before collectRemovedRanges
 * reads them.
 */
#include "run/record_tables.h"

#include "clean/removal.h"
#include "run/database_files.h"
#include "scan/records.h"

namespace qrv {

// The count is set even if an allocation fails, so a table may be used only after a true result.
bool allocateTable(RecordTable& table, int32_t count) {
  table.count = count;
  table.offsets = allocateArray<int32_t>(count);
  table.lengths = allocateArray<int32_t>(count);
  table.keys = allocateArray<OwnerKey>(count);
  table.flags = allocateArray<uint8_t>(count);
  return table.offsets && table.lengths && table.keys && table.flags;
}

void judgeRecords(const uint8_t* bytes, int32_t length, RecordTable& characters, RecordTable& ships,
                  OwnerKey* keptKeys) {
  findCharacterOffsets(bytes, length, characters.offsets.get(), characters.count);
  readRecordLengths(bytes, length, characters.count, characters.offsets.get(), kCharacterLayout,
                    characters.lengths.get());
  flagShortCharacters(characters.lengths.get(), characters.count, characters.flags.get());
  makeCharacterKeys(bytes, length, characters.count, characters.offsets.get(),
                    characters.keys.get());
  findShipOffsets(bytes, length, ships.offsets.get(), ships.count);
  readRecordLengths(bytes, length, ships.count, ships.offsets.get(), kShipLayout,
                    ships.lengths.get());
  makeShipKeys(bytes, length, ships.count, ships.offsets.get(), ships.keys.get());
  // Must come last: it reads the character flags and keys as well as the ship keys and lengths
  // made above.
  flagUnownedShips(characters.flags.get(), characters.count, ships.count, ships.keys.get(),
                   characters.keys.get(), ships.lengths.get(), keptKeys, ships.flags.get());
}

int32_t collectRemovedRanges(int32_t length, const RecordTable& characters,
                             const RecordTable& ships, ByteRange* ranges) {
  // Calls the ten-argument overload, not itself; character and ship arrays alternate and share
  // types, so a swapped pair would still compile.
  return collectRemovedRanges(length, characters.flags.get(), ships.flags.get(), characters.count,
                              ships.count, characters.offsets.get(), ships.offsets.get(),
                              characters.lengths.get(), ships.lengths.get(), ranges);
}

}  // namespace qrv
