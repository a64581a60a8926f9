#include "io/mapping.h"

namespace qrv {

// Not mapped here: while a view of a file is mapped, Windows refuses every
// other program's attempt to cut it short or rewrite it whole, and the
// server saving its file at that moment would fail. Read, it is the
// run's own copy and nobody else's business.
const uint8_t* mapFile(FileHandle, int64_t) { return nullptr; }

void unmapFile(const uint8_t*, int64_t) {}

}  // namespace qrv
