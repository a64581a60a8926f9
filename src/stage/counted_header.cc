#include "stage/counted_header.h"

namespace qrv {

CountedHeader settleCountedHeader(const CleanedImage& clean) {
  CountedHeader header;
  const int32_t found = countCleanObjects(clean);
  header.length = copyCleanStart(clean, header.bytes, kCountNeighbourhood);
  // A clean shorter than a header has no count to write; a census that
  // passed rules it out, as its fixed objects' tags alone are longer.
  if (clean.length < kHeaderLength) return header;
  header.settled = settleHeaderObjectCount(header.bytes, header.length, found);
  if (header.settled) {
    header.count = readHeaderObjectCount(header.bytes, header.length);
  } else {
    header.conflict = findCountConflict(header.bytes, header.length, found);
  }
  return header;
}

}  // namespace qrv
