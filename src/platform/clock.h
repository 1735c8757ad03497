// Today's date, and the local time of day with its offset from UTC.
#pragma once

namespace clock_service {

struct Date {
  int Year;
  int Month;      // 1..12
  int Day;        // 1..31
  int DayOfWeek;  // 0 = Sunday .. 6 = Saturday
};

Date Today();

struct LocalTime {
  int Year;
  int Month;   // 1..12
  int Day;     // 1..31
  int Hour;    // 0..23
  int Minute;  // 0..59
  int Second;  // 0..60 (a leap second)
  int OffsetMinutes;  // local time minus UTC
};

LocalTime Now();

}  // namespace clock_service
