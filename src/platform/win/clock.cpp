// Today's date and the time of day from the system clock, in local time.
#include <windows.h>

#include "platform/clock.h"

namespace clock_service {

Date Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // Both count the days of the week from Sunday = 0.
  return Date{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek};
}

LocalTime Now() {
  // One reading of the clock, turned into local time, so that the offset is
  // the one in force at that moment (summer time included).
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  FILETIME u, l;
  SystemTimeToFileTime(&utc, &u);
  SystemTimeToFileTime(&local, &l);
  auto ticks = [](const FILETIME& f) {
    return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  };
  // 100-nanosecond ticks; offsets are whole minutes.
  const long long diff = ticks(l) - ticks(u);
  const int offset = static_cast<int>((diff + (diff >= 0 ? 300000000LL : -300000000LL)) / 600000000LL);
  return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, offset};
}

}  // namespace clock_service
