// Today's date from the system clock, in local time.
#include <windows.h>

#include "platform/clock.h"

namespace clock_service {

Date Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // Both count the days of the week from Sunday = 0.
  return Date{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek};
}

}  // namespace clock_service
