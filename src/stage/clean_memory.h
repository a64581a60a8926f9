// The memory of one clean (clean/clean.h), sized from the census, had in
// full before anything is touched.
#pragma once

#include <cstdint>

#include "clean/clean.h"
#include "scan/census.h"

namespace qrv {

enum class CleanMemoryShortfall {
  kNone,
  kTables,      // the record tables, the kept keys or the removed ranges
  kTextWindow,  // the window of the text image
};

// Allocates every part of `memory` for an image of `length` bytes whose
// census is `census`.
CleanMemoryShortfall allocateCleanMemory(const ObjectCensus& census, int32_t length,
                                         CleanMemory& memory);

}  // namespace qrv
