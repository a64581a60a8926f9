#include <time.h>

#include "io/clock.h"

namespace qrv {
namespace {

LocalTime localTimeAt(time_t at) {
  struct tm local {};
  if (localtime_r(&at, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace

// time(), not the clock the file times are compared with: the tests fix it.
LocalTime localTimeNow() { return localTimeAt(time(nullptr)); }

LocalTime localTimeOf(int64_t modified) {
  return localTimeAt(static_cast<time_t>(modified / 1000000000));
}

}  // namespace qrv
