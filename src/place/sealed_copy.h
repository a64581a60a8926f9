// A copy of a loaded file as a sealed file (io/sealed_file.h): a new file of
// the run's own, written from the bytes in memory, flushed, read back and
// checked against them, given the original's owner and permissions, and
// renamed to its final name only while that name is free and the original
// still stands as it was loaded. It never replaces a name that exists.
#pragma once

#include <cstdint>

#include "io/sealed_file.h"
#include "io/whole_file.h"

namespace qrv {

// Copies `file`, loaded from `original`, to `finalName`. `window` is scratch
// of kReadBackWindowLength bytes. kWithdrawn: the original moved (its times,
// and its bytes at the last ask); kRename with a taken name: `finalName`
// exists, and stays as it is.
Sealed sealCopy(const char* original, const WholeFile& file, const char* finalName,
                uint8_t* window);

}  // namespace qrv
