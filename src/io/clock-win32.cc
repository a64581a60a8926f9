/*
 * Breaks a UTC file time down into local calendar fields; if either conversion fails, every field
 * is zero.
 */
#include <windows.h>

#include "io/clock.h"

namespace qrv {
namespace {

LocalTime localTimeAt(const FILETIME& utc) {
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &t)) return {};
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace

LocalTime localTimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return localTimeAt(now);
}

LocalTime localTimeOf(int64_t modified) {
  FILETIME t{};
  // FILETIME holds its 64-bit count as two 32-bit halves: 0x100000002 gives low 2 and high 1.
  t.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified));
  t.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(modified) >> 32);
  return localTimeAt(t);
}

}  // namespace qrv
