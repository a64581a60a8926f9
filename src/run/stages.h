// One cleaning run: the frame, the census stage and the cleaning stage, in
// that order, stopping at the first failure. Every path ends with the key
// wait; the returned code becomes the exit status.
#pragma once

#include <cstdint>

#include "run/database_files.h"
#include "scan/census.h"

namespace qrv {

enum ExitCode : int {
  kSuccess = 0,
  kInputNotLoaded = -1,
  kCountMismatch = -3,
  kObjectsUnaccounted = -4,
  kOutputNotReadBack = -6,
};

// Runs the whole program in the current directory and returns its code.
int runCleaner();

// The census stage: counts and accounts the objects of the input. Returns
// kSuccess with `census` filled, or the code of the failure it reported.
int runCensusStage(const DatabaseImage& input, int32_t headerCount, ObjectCensus& census);

// The cleaning stage: removes the records, writes "Qrvdata.out", reads it
// back and reports the new count. Returns kSuccess or the failure's code.
// Consumes the input: its buffer ends up holding the filtered image and
// the read-back.
int runCleaningStage(DatabaseImage& input, const ObjectCensus& census);

}  // namespace qrv
