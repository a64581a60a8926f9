#include "bytetext/byte_text.h"

namespace qrv {

ByteText byteToText(int8_t b) { return ByteText(byteTextView(b)); }

}  // namespace qrv
