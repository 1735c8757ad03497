// Today's date.
#pragma once

namespace clock_service {

struct Date {
  int Year;
  int Month;      // 1..12
  int Day;        // 1..31
  int DayOfWeek;  // 0 = Sunday .. 6 = Saturday
};

Date Today();

}  // namespace clock_service
