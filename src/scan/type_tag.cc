#include "scan/type_tag.h"

namespace qrv {

int32_t countTypeTag(const uint8_t* bytes, int32_t length, std::string_view tag) {
  int32_t count = 0;
  forEachTag(bytes, length, tag, [&count](int32_t) { ++count; });
  return count;
}

int32_t countObjects(const uint8_t* bytes, int32_t length) {
  return countTypeTag(bytes, length, kTagPrefix);
}

}  // namespace qrv
