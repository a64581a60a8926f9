/*
 * Fills the two record tables step by step, each step leaving its results in the tables for later
 * ones to read.
 */
#include "clean/judge.h"

#include "clean/removal.h"
#include "scan/owner_key.h"
#include "scan/records.h"

namespace qrv {

void judgeRecords(const uint8_t* bytes, int32_t length, RecordTable& characters, RecordTable& ships,
                  SortedKey* keptKeys, int32_t* bucketStarts) {
  findRecordOffsets(bytes, length, characters, ships);
  readRecordLengths(bytes, length, kCharacterLayout, characters);
  flagShortCharacters(characters);
  makeCharacterKeys(bytes, length, characters);
  readRecordLengths(bytes, length, kShipLayout, ships);
  makeShipKeys(bytes, length, ships);
  // Reads the characters' flags and keys and the ships' lengths and keys, so it comes last.
  flagUnownedShips(characters, ships, keptKeys, bucketStarts);
}

}  // namespace qrv
