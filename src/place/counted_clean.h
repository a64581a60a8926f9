// The clean of a loaded database (Qrvdata.sds, or a backup of it) made again
// in memory, with its count set: what a file must hold to be the clean as
// qrvreplace leaves it, and the scratch window any file is compared through.
#pragma once

#include <cstdint>

#include "clean/clean.h"
#include "stage/cleaned_output.h"
#include "stage/counted_header.h"
#include "stage/input.h"

namespace qrv {

struct CountedClean {
  Input& input;  // what the clean was made from
  const CleanedImage& clean;
  const CountedHeader& header;  // settled
  uint8_t* window;              // kReadBackWindowLength bytes
};

// Compares the file `name` with the clean, its count bytes too, through one
// open handle; a file that is the input under another name is kIsTheInput.
inline Certification certifyCountedClean(const char* name, const CountedClean& counted) {
  return certifyFile(name, counted.input.file.identity,
                     {.clean = counted.clean, .header = counted.header.bytes}, counted.window);
}

}  // namespace qrv
