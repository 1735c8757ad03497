// The Windows date, against the C library's local time and a day-of-week
// rule worked out from the date alone.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/clock.h"

namespace {

// Sakamoto's rule: 0 = Sunday.
int DayOfWeek(int y, int m, int d) {
  static const int offset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offset[m - 1] + d) % 7;
}

}  // namespace

TEST(WinClock, RuleForTheDayOfWeekHoldsOnKnownDates) {
  EXPECT_EQ(DayOfWeek(2004, 1, 5), 1);   // a Monday
  EXPECT_EQ(DayOfWeek(2000, 2, 29), 2);  // a Tuesday
  EXPECT_EQ(DayOfWeek(2023, 12, 31), 0);
}

TEST(WinClock, TodayIsTheLocalDateWithItsDayOfWeek) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const clock_service::Date today = clock_service::Today();
    const std::time_t after = std::time(nullptr);
    const std::tm start = *std::localtime(&before);
    const std::tm end = *std::localtime(&after);
    if (start.tm_mday != end.tm_mday) continue;  // midnight came in between
    EXPECT_EQ(today.Year, start.tm_year + 1900);
    EXPECT_EQ(today.Month, start.tm_mon + 1);
    EXPECT_EQ(today.Day, start.tm_mday);
    EXPECT_EQ(today.DayOfWeek, start.tm_wday);
    EXPECT_EQ(today.DayOfWeek, DayOfWeek(today.Year, today.Month, today.Day));
    return;
  }
  FAIL() << "the date kept changing";
}
