// The computer's local time, for the stamps of backup names and the times
// a run shows. One implementation per platform: clock-posix.cc and
// clock-win32.cc.
#pragma once

#include <cstdint>

namespace qrv {

struct LocalTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local time now.
LocalTime localTimeNow();

// The local time of a FileIdentity's `modified`.
LocalTime localTimeOf(int64_t modified);

}  // namespace qrv
