/*
 * Checks what the study history says about a log of answers, and how it draws them. The tests
 * build tab-separated log text dated back from one fixed day, feed it to a StudyHistory, and
 * compare the text made from it with figures worked out by hand. Today is passed in as an
 * argument, so the results don't depend on the clock. The chart tests go the other way round: they
 * read the drawn rows back into counts for each column and hold those against the answers put into
 * the log.
 */
#include "store/history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/cp850.h"

namespace {

// A fixed day to count from: Tuesday 5 January 2027.
const int32_t Today = DayNumber(2027, 1, 5);

TEST(HistoryDays, AgreeWithTheStandardCalendar) {
  using namespace std::chrono;
  // The range takes in 1900 and 2100, which are not leap years, and 2000, which is, and it runs
  // through the negative day numbers before 1970.
  for (int32_t d = DayNumber(1899, 12, 25); d <= DayNumber(2101, 1, 5); ++d) {
    const year_month_day ymd{sys_days{days{d}}};
    // ASSERT stops at the first wrong day; one slip in the leap rule would otherwise report tens
    // of thousands of failures.
    ASSERT_EQ(DayNumber(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                        static_cast<int>(static_cast<unsigned>(ymd.day()))),
              d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    ASSERT_EQ(DayText(d), text);
  }
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
}

std::string Date(int32_t day) { return DayText(day); }

// One line of a log, `back` days before Today.
std::string L(int back, const std::string& event, const std::string& entry = "", const std::string& hits = "1",
              const std::string& answers = "1", const std::string& time = "T10:00:00+01:00") {
  // With the default time the stamp is 25 characters long, 10 of date and 15 of time and offset.
  // The fields follow the order of the header line.
  return Date(Today - back) + time + "\t" + event + "\t" + entry + "\t" + hits + "\t" + answers + "\n";
}

const std::string Header = "fecha\tsuceso\tentrada\taciertos\tintentos\n";

// The entries of inStudy start with a count of 0. The list of the hardest entries names only
// entries seeded here, so a test without inStudy gets none. Finish comes after the last piece has
// been fed.
StudyHistory Read(const std::string& log, const std::vector<std::string>& inStudy = {}) {
  FailureCounts failures;
  for (const std::string& e : inStudy) failures.emplace(e, 0);
  StudyHistory h(std::move(failures));
  h.Feed(log);
  h.Finish();
  return h;
}

// The lines of HistoryText before the chart.
std::vector<std::string> Lines(const std::string& text) {
  // Splits the whole text, chart included. Empty lines stay in as empty strings, so an index here
  // is the line's place in the text.
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(HistoryText, TodayTheWeekTheStreakAndTheForecast) {
  struct Case {
    const char* Name;
    std::string Log;
    // Entries still to learn. The forecast is this number times 7, divided by the entries learned
    // in the last 7 days.
    int64_t InStudy;
    std::vector<std::string> Expected;  // the first four lines
  };
  // Today has 4 answers, 3 of them right: 75 %. The 7 days have 4 + 2 + 1 + 1 = 8 answers with 3 +
  // 2 + 0 + 1 = 6 right, again 75 %. The two right answers with 14 hits count as learned; the one
  // with 5 hits doesn't. With 3 in study, 3 * 7 / 2 = 10.5 is given as 11 days. The streak is 3
  // although the day before yesterday has only a failed answer.
  const std::string week = L(0, "bien") + L(0, "bien") + L(0, "bien") + L(0, "mal") +
                           // yesterday, across a change of the UTC offset
                           L(1, "bien", "a > b", "14", "1", "T01:30:00+01:00") +
                           L(1, "bien", "a > c", "5", "2", "T03:30:00+02:00") + L(2, "mal", "x > y", "0", "3") +
                           L(5, "bien", "c > d", "14", "1") +
                           // outside the week
                           L(8, "bien") + L(8, "bien", "e > f", "14", "1");
  // The week is today and the 6 days before it: of the answers 6 and 7 days back only the first
  // counts, and 7 in study at one a week make 49 days. With none learned in the week there is no
  // forecast. In the last case the month 13, the missing fields and the line cut after 30
  // characters, just behind "bien", each keep a line from counting.
  const Case cases[] = {
      {"a week of study", Header + week, 3,
       {"Respuestas hoy: 4 (75 % bien)", "\u00daltimos 7 d\u00edas: 8 respuestas (75 % bien), 2 aprendidas",
        "Racha: 3 d\u00edas", "Previsi\u00f3n: todo aprendido en 11 d\u00edas (" + Date(Today + 11) + ")"}},
      {"nothing yet today: the streak ends yesterday", Header + L(1, "bien") + L(2, "mal") + L(4, "bien"), 5,
       {"Respuestas hoy: 0 (0 % bien)", "\u00daltimos 7 d\u00edas: 3 respuestas (67 % bien), 0 aprendidas",
        "Racha: 2 d\u00edas", "Previsi\u00f3n: sin datos suficientes"}},
      {"a gap of two days breaks the streak", Header + L(2, "bien") + L(3, "bien"), 5,
       {"Respuestas hoy: 0 (0 % bien)", "\u00daltimos 7 d\u00edas: 2 respuestas (100 % bien), 0 aprendidas",
        "Racha: 0 d\u00edas", "Previsi\u00f3n: sin datos suficientes"}},
      {"sessions and deletions are no answers",
       Header + L(0, "inicio", "", "3", "0") + L(0, "borrada", "a > b", "14", "0") + L(0, "fin", "", "", ""), 3,
       {"Respuestas hoy: 0 (0 % bien)", "\u00daltimos 7 d\u00edas: 0 respuestas (0 % bien), 0 aprendidas",
        "Racha: 0 d\u00edas", "Previsi\u00f3n: sin datos suficientes"}},
      {"one learned a week, seven in study", Header + L(6, "bien", "a > b", "14", "1") + L(7, "bien", "c", "14"), 7,
       {"Respuestas hoy: 0 (0 % bien)", "\u00daltimos 7 d\u00edas: 1 respuestas (100 % bien), 1 aprendidas",
        "Racha: 0 d\u00edas", "Previsi\u00f3n: todo aprendido en 49 d\u00edas (" + Date(Today + 49) + ")"}},
      {"nothing left to learn", Header + L(0, "bien", "a > b", "14", "1"), 0,
       {"Respuestas hoy: 1 (100 % bien)", "\u00daltimos 7 d\u00edas: 1 respuestas (100 % bien), 1 aprendidas",
        "Racha: 1 d\u00edas", "Previsi\u00f3n: todo aprendido en 0 d\u00edas (" + Date(Today) + ")"}},
      {"lines that are no events count for nothing",
       Header + L(0, "bien") + "garbage\n" + Date(Today) + "T10:00:00+01:00\tbien\tshort\n" +
           "2027-13-01T10:00:00+01:00\tbien\ta\t1\t1\n" + L(0, "bien").substr(0, 30),
       1,
       {"Respuestas hoy: 1 (100 % bien)", "\u00daltimos 7 d\u00edas: 1 respuestas (100 % bien), 0 aprendidas",
        "Racha: 1 d\u00edas", "Previsi\u00f3n: sin datos suficientes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::string> lines = Lines(HistoryText(Read(c.Log), Today, c.InStudy, true));
    // Guards the range of four lines taken next.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), c.Expected);
  }
}

// The same log fed in pieces split anywhere, and with CR LF line ends,
// says the same.
TEST(HistoryText, PiecesAndLineEndsChangeNothing) {
  const std::string log = Header + L(0, "bien") + L(0, "mal", "a > b", "0", "3") + L(1, "bien", "c", "14") +
                          L(3, "mal", "a > b", "0", "1");
  const std::string whole = HistoryText(Read(log, {"a > b"}), Today, 4, true);
  // Both ends are included, so the first piece is also once empty and once the whole log.
  for (size_t cut = 0; cut <= log.size(); ++cut) {
    StudyHistory h(FailureCounts{{"a > b", 0}});
    h.Feed(std::string_view(log).substr(0, cut));
    // Pieces of 7 bytes are shorter than a date, so every line after the cut arrives in several
    // parts.
    for (size_t k = cut; k < log.size(); k += 7) h.Feed(std::string_view(log).substr(k, 7));
    h.Finish();
    ASSERT_EQ(HistoryText(h, Today, 4, true), whole) << "cut at " << cut;
  }
  std::string crlf;
  for (char ch : log) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  EXPECT_EQ(HistoryText(Read(crlf, {"a > b"}), Today, 4, true), whole);
}

TEST(HistoryText, TheHardestEntriesStillInStudy) {
  std::string log = Header;
  std::vector<std::string> inStudy;
  // Entries 1 to 12 failed 1 to 12 times; "gone" is no longer in study.
  for (int k = 1; k <= 12; ++k) {
    const std::string entry = "palabra " + std::to_string(k) + " > word";
    inStudy.push_back(entry);
    // Each failure of an entry falls on another day. Entry 12 goes 11 days back, so its full count
    // shows that failures older than the week are counted too.
    for (int j = 0; j < k; ++j) log += L(j % 40, "mal", entry, "0", "3");
  }
  // With 50 failures this entry would head the list if entries out of study were let in.
  for (int j = 0; j < 50; ++j) log += L(0, "mal", "gone > ido", "0", "3");
  inStudy.push_back("tie b > x");
  inStudy.push_back("tie a > x");
  // Both ties have 3 failures, as "palabra 3" has. That one comes first by its text and takes the
  // tenth and last place, so neither tie is listed.
  for (int j = 0; j < 3; ++j) log += L(0, "mal", "tie b > x", "0", "1") + L(0, "mal", "tie a > x", "0", "1");
  log += L(0, "bien", "palabra 1 > word", "3", "1");  // right answers are no failures
  const std::vector<std::string> lines = Lines(HistoryText(Read(log, inStudy), Today, 14, true));
  size_t at = 0;
  while (at < lines.size() && lines[at] != "M\u00e1s dif\u00edciles:") ++at;
  // If the title is missing, `at` is lines.size() and the test ends here instead of reading past
  // the end.
  ASSERT_LT(at + 10, lines.size());
  const std::vector<std::string> expected = {
      "  12 fallos  palabra 12 > word", "  11 fallos  palabra 11 > word", "  10 fallos  palabra 10 > word",
      "   9 fallos  palabra 9 > word",  "   8 fallos  palabra 8 > word",  "   7 fallos  palabra 7 > word",
      "   6 fallos  palabra 6 > word",  "   5 fallos  palabra 5 > word",  "   4 fallos  palabra 4 > word",
      "   3 fallos  palabra 3 > word"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                     lines.begin() + static_cast<std::ptrdiff_t>(at) + 11),
            expected);
  // Ties go in the order of their text, after the larger counts.
  const std::vector<std::string> few =
      Lines(HistoryText(Read(Header + L(0, "mal", "tie b > x") + L(0, "mal", "tie a > x"), inStudy), Today, 14, true));
  at = 0;
  while (at < few.size() && few[at] != "M\u00e1s dif\u00edciles:") ++at;
  ASSERT_LT(at + 3, few.size());
  // The log names "tie b" first, so the order can't come from the log.
  EXPECT_EQ(few[at + 1], "  1 fallos  tie a > x");
  EXPECT_EQ(few[at + 2], "  1 fallos  tie b > x");
  // rfind from position 0 tests how the line begins. The chart follows after two entries because
  // those in study without a failure are not listed.
  EXPECT_EQ(few[at + 3].rfind("\u00daltimos 30 d\u00edas", 0), 0u) << "the chart follows";
}

// --- The chart ---------------------------------------------------------------

struct Chart {
  // Index 0 is the oldest day, 29 days back, and index 29 is today.
  std::vector<int> Right, Failed;  // rows of each of the 30 columns
  std::vector<std::string> Lines;
};

// Reads the chart back: 8 rows, then the axis, the days and the legend; the
// columns stand at every second character from the seventh.
Chart ReadChart(const std::string& text, const std::string& right, const std::string& failed) {
  Chart c{std::vector<int>(30), std::vector<int>(30), Lines(text)};
  EXPECT_EQ(c.Lines.size(), 12u);
  // The check of the 12 lines doesn't stop the reading, so the loop keeps its own bound.
  for (size_t row = 1; row <= 8 && row < c.Lines.size(); ++row) {
    // Code points, so that a block element is one column.
    std::vector<std::string> cells;
    const std::string& line = c.Lines[row];
    for (size_t pos = 0; pos < line.size();) {
      const size_t from = pos;
      NextUtf8(line, pos);
      cells.push_back(line.substr(from, pos - from));
    }
    EXPECT_LE(cells.size(), 80u);
    for (int i = 0; i < 30; ++i) {
      const size_t at = 6 + 2 * static_cast<size_t>(i);
      // A row may end before its last columns, without trailing blanks; what is missing counts as
      // blank.
      const std::string cell = at < cells.size() ? cells[at] : " ";
      // From the top: blanks, then failed answers, then right ones.
      if (cell == right) {
        ++c.Right[static_cast<size_t>(i)];
      } else if (cell == failed) {
        // Rows are read from the top down, so a right answer already counted in this column stands
        // above this failed one.
        EXPECT_EQ(c.Right[static_cast<size_t>(i)], 0) << "right answers above failed ones, column " << i;
        ++c.Failed[static_cast<size_t>(i)];
      } else {
        EXPECT_EQ(cell, " ");
        EXPECT_EQ(c.Right[static_cast<size_t>(i)] + c.Failed[static_cast<size_t>(i)], 0) << "a gap in column " << i;
      }
      if (at + 1 < cells.size()) {
        EXPECT_EQ(cells[at + 1], " ");
      }
    }
  }
  return c;
}

TEST(HistoryChart, ColumnsStandWhereTheCountsSay) {
  // Day i before today: (right, failed).
  struct DayCase {
    int Back, Right, Failed;
  };
  // The busiest day inside the 30 has 16 answers, so each of the 8 rows stands for 2.
  const DayCase days[] = {{0, 6, 2}, {1, 16, 0}, {2, 0, 16}, {3, 1, 0}, {5, 8, 8}, {9, 3, 1}, {29, 2, 2}, {30, 50, 50}};
  std::string log = Header;
  for (const DayCase& d : days) {
    for (int k = 0; k < d.Right; ++k) log += L(d.Back, "bien");
    for (int k = 0; k < d.Failed; ++k) log += L(d.Back, "mal");
  }
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "block elements" : "ASCII");
    const std::string right = utf8 ? "\u2588" : "#", failed = utf8 ? "\u2592" : "x";
    const std::string text = HistoryChart(Read(log), Today, utf8);
    const Chart c = ReadChart(text, right, failed);
    // The busiest day of the 30 (the 100 answers 30 days back are outside) has 16.
    EXPECT_EQ(c.Lines[1].substr(0, 6), "   16 ");
    for (int i = 0; i < 30; ++i) {
      const int back = 29 - i;
      int r = 0, f = 0;
      for (const DayCase& d : days)
        if (d.Back == back) r = d.Right, f = d.Failed;
      SCOPED_TRACE("day " + std::to_string(back) + " back");
      const int rows = c.Right[static_cast<size_t>(i)] + c.Failed[static_cast<size_t>(i)];
      // Whole rows of 2 answers each, a day with any at least one row.
      EXPECT_NEAR(rows, (r + f) / 2.0, 0.5);
      if (r + f > 0) {
        EXPECT_GE(rows, 1);
      }
      // On a day with both kinds, rounding one part also moves the other, hence the extra half
      // row. With 3 right and 1 failed, 2 rows are shared: the failed answer is half a row but
      // gets a whole one.
      EXPECT_NEAR(c.Failed[static_cast<size_t>(i)], f / 2.0, 0.5 + (r > 0 && f > 0 ? 0.5 : 0));
      if (f > 0) {
        EXPECT_GE(c.Failed[static_cast<size_t>(i)], 1);
      }
      // A day with one answer of each kind has a single row, which goes to the failed one, so it
      // is exempt.
      if (r > 0 && r + f > 2) {
        EXPECT_GE(c.Right[static_cast<size_t>(i)], 1);
      }
    }
    // The day of the month under every second column, today's among them.
    const std::string& marks = c.Lines[10];
    EXPECT_EQ(marks.substr(6 + 2 * 29, 2), "05");
    EXPECT_EQ(marks.substr(6 + 2 * 27, 2), "03");
    EXPECT_EQ(marks.substr(6 + 2 * 1, 2), "08");  // 8 December
    EXPECT_EQ(marks.substr(6 + 2 * 28, 2), "  ");
    EXPECT_EQ(c.Lines[0], "\u00daltimos 30 d\u00edas, respuestas por d\u00eda (2026-12-07 a 2027-01-05):");
    EXPECT_EQ(c.Lines[11], "      " + right + " bien  " + failed + " mal");
    if (!utf8) {
      for (char ch : text.substr(c.Lines[0].size())) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // pass.
        EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << "only ASCII below the title";
      }
    }
  }
}

TEST(HistoryChart, AnEmptyMonthDrawsNoColumn) {
  const Chart c = ReadChart(HistoryChart(Read(Header + L(40, "bien")), Today, true), "\u2588", "\u2592");
  EXPECT_EQ(c.Right, std::vector<int>(30));
  EXPECT_EQ(c.Failed, std::vector<int>(30));
  // The scale is 0 and the row ends right after it.
  EXPECT_EQ(c.Lines[1], "    0");
}

}  // namespace
