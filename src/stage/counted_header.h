// The header a clean gets once its object count is written: settled on the
// clean's first bytes alone (scan/header.h), the rest of it counted once.
// qrvsetcount writes it; qrvreplace checks that Qrvdata.out already has it.
#pragma once

#include <cstdint>

#include "clean/clean.h"
#include "scan/header.h"

namespace qrv {

struct CountedHeader {
  // The clean's first bytes, the count written into them when settled.
  uint8_t bytes[kCountNeighbourhood] = {};
  int32_t length = 0;  // how many of them the clean has
  bool settled = false;
  int32_t count = 0;                              // settled: the count written
  CountConflict conflict = CountConflict::kNone;  // not settled: why (kNone: the clean is
                                                  // shorter than a header)
};

// Settles the counted header of `clean`.
CountedHeader settleCountedHeader(const CleanedImage& clean);

}  // namespace qrv
