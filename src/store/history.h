// What the study log (ZVDIARIO.TXT) says of the past: read in one pass,
// then shown as the lines and the chart of --stats and as an SVG picture.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <map>
#include <unordered_map>
#include <vector>

// Days are counted from 1970-01-01 (day 0) in the proleptic Gregorian
// calendar; the log's days are the local dates its lines were written on.
int32_t DayNumber(int year, int month, int day);
std::string DayText(int32_t day);  // "AAAA-MM-DD"
int DayOfMonth(int32_t day);

struct DayCounts {
  int64_t Right = 0;
  int64_t Failed = 0;
  int64_t Learned = 0;  // "bien" lines that reached 14
  // The last "inicio" of the day: entries in study and learned; -1 for none.
  int64_t InStudy = -1;
  int64_t LearnedSoFar = -1;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The entries of the vocabulary still in study, as the log writes them,
// each with the number of "mal" lines found for it.
using FailureCounts = std::unordered_map<std::string, int64_t, StringHash, std::equal_to<>>;

class StudyHistory {
 public:
  // `failures` holds the entries in study, each at 0; only theirs are counted.
  explicit StudyHistory(FailureCounts failures) : failures_(std::move(failures)) {}
  // The log's bytes in order, in pieces of any size; a line may span two.
  void Feed(std::string_view bytes);
  // After the last piece: a last line without its line end (torn) counts
  // for nothing.
  void Finish() { partial_.clear(); }

  // Counts of `day`; all zero for a day the log does not name.
  DayCounts Day(int32_t day) const;
  bool Empty() const { return days_.empty(); }
  int32_t FirstDay() const { return days_.begin()->first; }
  int32_t LastDay() const { return days_.rbegin()->first; }
  // Only the days the log names, in order: a stray date centuries away
  // costs one day, not the years between.
  const std::map<int32_t, DayCounts>& Days() const { return days_; }
  const FailureCounts& Failures() const { return failures_; }

 private:
  void Line(std::string_view line);
  DayCounts& At(int32_t day);

  static constexpr int32_t NoDay = INT32_MIN;
  FailureCounts failures_;
  std::map<int32_t, DayCounts> days_;
  std::string partial_;
  // The date text of the line before and its day (NoDay: not a date).
  std::string lastDate_;
  int32_t lastDay_ = NoDay;
  // The day At() found last and its counts (a map keeps them in place).
  int32_t lastAtDay_ = NoDay;
  DayCounts* lastAt_ = nullptr;
};

// Reads ZVDIARIO.TXT into `history` through a read-only view of it; false
// where there is no such file.
bool ReadStudyLog(StudyHistory& history);

// The lines --stats adds: today, the last 7 days, the streak, the forecast,
// the hardest entries and the chart of the last 30 days. `inStudy` is the
// number of entries in study; the chart is drawn with block elements where
// `utf8`, else with ASCII.
std::string HistoryText(const StudyHistory& history, int32_t today, int64_t inStudy, bool utf8);
// What --stats prints in their place where there is no log.
inline constexpr std::string_view NoHistoryText = "sin historial\n";

// The 30-day chart alone (part of HistoryText).
std::string HistoryChart(const StudyHistory& history, int32_t today, bool utf8);

// The SVG picture: answers per day over the whole log, entries in study and
// learned at each session's start, the entries by hits now. `hasLog` false
// draws the last alone, with "sin historial" in place of the others.
std::string HistorySvg(const StudyHistory& history, bool hasLog, int32_t today,
                       const std::array<int64_t, 14>& byHits);
