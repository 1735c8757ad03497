/*
 * Turns the study log into counts per day and then into the text and the SVG picture shown to the
 * user. ReadStudyLog hands the log's bytes to StudyHistory::Feed, which cuts them into lines; Line
 * files the answers and session starts it knows under the day each was written on. Dates become
 * plain day numbers at once, so ranges, streaks and chart columns are integer arithmetic, and turn
 * back into text at output. HistoryText and HistorySvg read the finished counts and change
 * nothing, so they must come after the whole log has been fed and Finish has dropped a torn last
 * line.
 */
#include "store/history.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"

// --- Days -----------------------------------------------------------------

int32_t DayNumber(int year, int month, int day) {
  // Days from civil dates, counted in eras of 400 years from 1 March 0000.
  const int y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so a negative year is shifted first to make this a floor; yoe
  // below then stays within 0..399.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // The year starts in March here, which puts the leap day last: 1 March gives 0 and 1 January
  // gives (153 * 10 + 2) / 5 = 306, whether or not the year is a leap year.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of this scheme for 1970-01-01, which moves day 0 there: era 4, yoe 369
  // and doy 306 give 584388 + 135080 = 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

namespace {

struct Civil {
  int Year, Month, Day;
};

// The inverse of DayNumber, with the same eras and March-based years; the two must change
// together. Day 0 gives era 4, doe 135080, yoe 369, doy 306, and so 1970-01-01.
Civil CivilOf(int32_t days) {
  const int32_t z = days + 719468;
  const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int32_t doe = z - era * 146097;
  // Takes the leap days out of doe before dividing by 365; without these terms the last days of a
  // cycle would slip into the next year.
  const int32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int32_t mp = (5 * doy + 2) / 153;
  const int32_t d = doy - (153 * mp + 2) / 5 + 1;
  const int32_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the calendar year after it.
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// Pads with zeros up to `width`; a longer number is written whole, not cut.
void AppendDigits(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (digits.size() < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string DayText(int32_t day) {
  const Civil c = CivilOf(day);
  std::string s;
  AppendDigits(s, c.Year, 4);
  s += '-';
  AppendDigits(s, c.Month, 2);
  s += '-';
  AppendDigits(s, c.Day, 2);
  return s;
}

int DayOfMonth(int32_t day) { return CivilOf(day).Day; }

// --- Reading the log ---------------------------------------------------------

namespace {

// Digits only, or -1.
int64_t Number(std::string_view s) {
  // Eighteen digits always fit in an int64_t, so the loop needs no overflow check. No sign is
  // accepted, which leaves -1 free to mean failure.
  if (s.empty() || s.size() > 18) return -1;
  int64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The local date a line's time begins with ("AAAA-MM-DD..."), or false.
bool DateOf(std::string_view time, int32_t& day) {
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return false;
  const int64_t y = Number(time.substr(0, 4)), m = Number(time.substr(5, 2)), d = Number(time.substr(8, 2));
  // A part that is not all digits arrives here as -1 and fails its lower bound, so no separate
  // check is needed.
  if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  day = DayNumber(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
  return true;
}

}  // namespace

// Creates the day if it is new, so call it only once a line is known to count: Days(), FirstDay()
// and LastDay() show whatever was made here. Log lines of one day mostly follow each other, so the
// last day found is kept to spare the map lookup.
DayCounts& StudyHistory::At(int32_t day) {
  if (lastAt_ == nullptr || day != lastAtDay_) {
    lastAt_ = &days_[day];
    lastAtDay_ = day;
  }
  return *lastAt_;
}

// Looks up without inserting, so asking for days outside the log does not make them part of the
// history.
DayCounts StudyHistory::Day(int32_t day) const {
  const auto it = days_.find(day);
  return it == days_.end() ? DayCounts{} : it->second;
}

// Takes one line without its '\n' and splits it at the first four tabs: time, event, entry, hits
// and a last field that runs to the end. A line that does not fit is passed over without touching
// any count.
void StudyHistory::Line(std::string_view line) {
  // The hot loop of --stats: fields found with memchr, the day of the line
  // before reused while the date stays the same.
  const char* p = line.data();
  const char* end = p + line.size();
  // Dropped here rather than in Feed, so that a '\r' and '\n' that fall into different pieces are
  // handled as well.
  if (end > p && end[-1] == '\r') --end;
  // The short fields are scanned by hand, the longer ones with memchr; the
  // time has its fixed width in every line this program writes.
  auto scan = [end](const char* from) -> const char* {
    for (const char* q = from; q < end; ++q)
      if (*q == '\t') return q;
    return nullptr;
  };
  auto find = [end](const char* from) {
    return static_cast<const char*>(std::memchr(from, '\t', static_cast<size_t>(end - from)));
  };
  const char* tab[4];
  constexpr ptrdiff_t TimeWidth = 25;
  // The length is tested first so that p[25] lies inside the line; a time of another width falls
  // back to the search.
  tab[0] = end - p > TimeWidth && p[TimeWidth] == '\t' ? p + TimeWidth : find(p);
  // The first line, a line of another program, a line cut short: none has
  // the five fields.
  if (tab[0] == nullptr || (tab[1] = scan(tab[0] + 1)) == nullptr || (tab[2] = find(tab[1] + 1)) == nullptr ||
      (tab[3] = scan(tab[2] + 1)) == nullptr)
    return;
  // The comparison and the copy of the date below take 10 bytes without looking, so the time field
  // must hold that many.
  if (tab[0] - p < 10) return;
  if (!lastDate_.empty() && std::memcmp(p, lastDate_.data(), 10) == 0) {
    // A date already refused is remembered too, so a run of lines with the same bad date is parsed
    // once.
    if (lastDay_ == NoDay) return;
  } else {
    // Stored before the date is checked, so that lastDate_ and lastDay_ describe the same text on
    // the failing path as well.
    lastDate_.assign(p, 10);
    int32_t day = 0;
    // Days beyond any the clock can give would only stretch the chart.
    if (!DateOf(std::string_view(p, static_cast<size_t>(tab[0] - p)), day) || day < DayNumber(1900, 1, 1) ||
        day > DayNumber(9999, 12, 31)) {
      lastDay_ = NoDay;
      return;
    }
    lastDay_ = day;
  }
  const std::string_view event(tab[0] + 1, static_cast<size_t>(tab[1] - tab[0] - 1));
  const std::string_view hitsText(tab[2] + 1, static_cast<size_t>(tab[3] - tab[2] - 1));
  if (event == "bien") {
    DayCounts& d = At(lastDay_);
    ++d.Right;
    // An entry is learned when its hits reach 14, so the "bien" line that carries exactly "14"
    // marks that moment.
    if (hitsText.size() == 2 && hitsText[0] == '1' && hitsText[1] == '4') ++d.Learned;
  } else if (event == "mal") {
    // The day's count includes failures of entries no longer in study; the count per entry below
    // does not, as the map is never added to.
    ++At(lastDay_).Failed;
    if (failures_.empty()) return;
    const std::string_view entry(tab[1] + 1, static_cast<size_t>(tab[2] - tab[1] - 1));
    // The map's hash and comparison accept a string_view, so the lookup builds no std::string for
    // each failed answer.
    if (auto it = failures_.find(entry); it != failures_.end()) ++it->second;
  } else if (event == "inicio") {
    // In an "inicio" line the hits field carries the entries in study and the last field the
    // entries learned so far, whatever the local names say.
    const int64_t hits = Number(hitsText);
    const int64_t answers = Number(std::string_view(tab[3] + 1, static_cast<size_t>(end - tab[3] - 1)));
    // Both numbers must be good before At() is called, so a damaged line neither creates a day nor
    // sets one value without the other.
    if (hits < 0 || answers < 0) return;
    DayCounts& d = At(lastDay_);
    // Assigned, not added: a later session of the same day replaces the earlier one.
    d.InStudy = hits;
    d.LearnedSoFar = answers;
  }
}

// Fed "a\nb" and then "c\nd", it passes on "a", then "bc", and keeps "d" for the next piece or for
// Finish to drop.
void StudyHistory::Feed(std::string_view bytes) {
  // A line split between two pieces is put together first.
  if (!partial_.empty()) {
    const size_t end = bytes.find('\n');
    // The piece ends before the line does; it is added whole, and the line may go on through
    // further pieces.
    if (end == std::string_view::npos) {
      partial_.append(bytes);
      return;
    }
    partial_.append(bytes.substr(0, end));
    Line(partial_);
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
  const char* p = bytes.data();
  const char* const stop = p + bytes.size();
  while (p < stop) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(stop - p));
    if (nl == nullptr) {
      // partial_ is empty by now, so assigning loses nothing. The tail is copied because the
      // caller's buffer need not outlive this call.
      partial_.assign(p, static_cast<size_t>(stop - p));
      return;
    }
    const char* e = static_cast<const char*>(nl);
    Line(std::string_view(p, static_cast<size_t>(e - p)));
    p = e + 1;
  }
}

bool ReadStudyLog(StudyHistory& history) {
  HeldFolder in;
  std::string leaf;
  if (HoldFolderOf(file_names::StudyLog, in, leaf) != 0 || !FileExistsIn(in, leaf)) return false;
  RecordFile log;
  // With records of one byte, the record positions and counts given to ViewRecords below are byte
  // offsets and lengths.
  Assign(log, file_names::StudyLog, 1);
  if (int err = TryOpenToReadIn(log, in, leaf); err != 0) RunError(err, std::string("open ") + file_names::StudyLog);
  const int64_t size = FileBytes(log);
  // Large pieces, each one view of the file's cache: one pass, no copy.
  constexpr int64_t Piece = int64_t{64} << 20;
  std::string block;
  for (int64_t at = 0; at < size;) {
    const int64_t n = std::min(Piece, size - at);
    RecordView view;
    // Keeps the end of the piece within int32_t, which the casts below need. The full piece at
    // 1984 MiB would end at 2^31, one past the limit, so it is read instead.
    if (at <= std::numeric_limits<int32_t>::max() - n)
      view = ViewRecords(log, static_cast<int32_t>(at), static_cast<int32_t>(n));
    if (!view.Empty()) {
      // The view lasts for this round of the loop only; that is enough, as the history copies what
      // it keeps.
      history.Feed(std::string_view(view.Data(), static_cast<size_t>(n)));
    } else {
      // Where there is no view (or past what one can reach), it is read.
      block.resize(1 << 20);
      const int64_t got = ReadBytesAt(log, at, block.data(), block.size());
      // A failed or empty read ends the loop, which would otherwise never advance; what was fed
      // until then still counts.
      if (got <= 0) break;
      history.Feed(std::string_view(block.data(), static_cast<size_t>(got)));
      // Advances by what was really read, perhaps less than the block; Feed does not mind where a
      // piece ends. The next round tries a view again.
      at += got;
      continue;
    }
    at += n;
  }
  history.Finish();
  Close(log);
  return true;
}

// --- The lines of --stats ----------------------------------------------------

namespace {

// A whole percentage, rounded half up; 0 of nothing is 0.
int64_t Percent(int64_t part, int64_t whole) { return whole == 0 ? 0 : (200 * part + whole) / (2 * whole); }

// Whole rows of the chart for `n` of `most`, rounded half up.
int64_t Rows(int64_t n, int64_t most, int64_t height) {
  // Doubling both sides rounds without fractions: 5 of 16 on 8 rows is 2.5, and (80 + 16) / 32
  // gives 3.
  return most == 0 ? 0 : (2 * n * height + most) / (2 * most);
}

std::string PaddedLeft(int64_t n, size_t width) {
  std::string s = std::to_string(n);
  // The size is compared before subtracting, as the unsigned difference would wrap for a number
  // wider than `width`.
  return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
}

// The chart's heading spells out "30", so a change here needs one there.
constexpr int ChartDays = 30;
constexpr int64_t ChartHeight = 8;

}  // namespace

std::string HistoryChart(const StudyHistory& history, int32_t today, bool utf8) {
  const int32_t from = today - (ChartDays - 1);
  int64_t most = 0;
  for (int32_t d = from; d <= today; ++d) {
    const DayCounts c = history.Day(d);
    most = std::max(most, c.Right + c.Failed);
  }
  // Rows of each column: right answers at the bottom, failed ones on top;
  // a day with answers has at least one row, a part with answers at least
  // one where the column has room for both.
  int64_t rightRows[ChartDays], failedRows[ChartDays];
  for (int i = 0; i < ChartDays; ++i) {
    const DayCounts c = history.Day(from + i);
    // The whole column is rounded once and the right answers get what the failed ones leave. With
    // 5 right and 5 failed where the most is 16, the total is 5 rows, 3 failed and 2 right;
    // rounding each part alone would give 6.
    int64_t total = Rows(c.Right + c.Failed, most, ChartHeight);
    if (c.Right + c.Failed > 0 && total == 0) total = 1;
    int64_t failed = Rows(c.Failed, most, ChartHeight);
    if (c.Failed > 0 && failed == 0) failed = 1;
    // With 1 right and 39 failed of at most 40, both round to 8 rows; failed gives one up so that
    // the right answer shows. In a column of one row the failed part wins.
    if (c.Right > 0 && failed >= total && total > 1) failed = total - 1;
    failed = std::min(failed, total);
    failedRows[i] = failed;
    rightRows[i] = total - failed;
  }
  const char* right = utf8 ? "\u2588" : "#";
  const char* failed = utf8 ? "\u2592" : "x";
  std::string out = "\u00daltimos 30 d\u00edas, respuestas por d\u00eda (";
  out += DayText(from) + " a " + DayText(today) + "):\n";
  for (int64_t row = ChartHeight; row >= 1; --row) {
    // The label takes 6 characters in every row, as do the "    0 " of the base line and the
    // indent of the dates; the columns line up only while these agree.
    std::string line = row == ChartHeight ? PaddedLeft(most, 5) + " " : std::string(6, ' ');
    for (int i = 0; i < ChartDays; ++i) {
      if (row <= rightRows[i]) line += right;
      else if (row <= rightRows[i] + failedRows[i]) line += failed;
      else line += ' ';
      line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  out += "    0 ";
  // Each day is a mark and a blank, and the last blank is not needed: 59 characters for 30 days.
  for (int i = 0; i < ChartDays * 2 - 1; ++i) out += utf8 ? "\u2500" : "-";
  out += "\n      ";
  // Every other day by its day of the month, today's among them.
  std::string days;
  for (int i = 0; i < ChartDays; ++i) {
    // Counted back from the last column, so that today always gets its label. The two digits fill
    // the column and its blank, hence only every other day.
    if ((ChartDays - 1 - i) % 2 == 0) {
      const int dom = DayOfMonth(from + i);
      days += static_cast<char>('0' + dom / 10);
      days += static_cast<char>('0' + dom % 10);
    } else {
      days += "  ";
    }
  }
  while (!days.empty() && days.back() == ' ') days.pop_back();
  out += days + "\n";
  out += std::string("      ") + right + " bien  " + failed + " mal\n";
  return out;
}

std::string HistoryText(const StudyHistory& history, int32_t today, int64_t inStudy, bool utf8) {
  std::string out;
  const DayCounts now = history.Day(today);
  const int64_t answered = now.Right + now.Failed;
  out += "Respuestas hoy: " + std::to_string(answered) + " (" + std::to_string(Percent(now.Right, answered)) +
         " % bien)\n";

  int64_t right7 = 0, answers7 = 0, learned7 = 0;
  // Today and the six days before it.
  for (int32_t d = today - 6; d <= today; ++d) {
    const DayCounts c = history.Day(d);
    right7 += c.Right;
    answers7 += c.Right + c.Failed;
    learned7 += c.Learned;
  }
  out += "\u00daltimos 7 d\u00edas: " + std::to_string(answers7) + " respuestas (" +
         std::to_string(Percent(right7, answers7)) + " % bien), " + std::to_string(learned7) + " aprendidas\n";

  // Days in a row with an answer, up to today or, where today has none yet,
  // up to yesterday.
  int32_t d = answered > 0 ? today : today - 1;
  int64_t streak = 0;
  // FirstDay() must not be called on an empty history, so that is tested first. A day with a
  // session start but no answer breaks the row just as a missing day does.
  for (; !history.Empty() && d >= history.FirstDay(); --d) {
    const DayCounts c = history.Day(d);
    if (c.Right + c.Failed == 0) break;
    ++streak;
  }
  out += "Racha: " + std::to_string(streak) + " d\u00edas\n";

  // Besides having nothing to tell, a week without learned entries would make the division below
  // one by zero.
  if (learned7 == 0) {
    out += "Previsi\u00f3n: sin datos suficientes\n";
  } else {
    // At the last 7 days' pace: entries in study over learned per day, up.
    const int64_t days = (inStudy * 7 + learned7 - 1) / learned7;
    // Only the date is capped, at 9999-12-31, which also keeps the sum within int32_t; the number
    // of days is printed as it is. With 100 in study and 15 learned in the week, (700 + 14) / 15
    // gives 47 days.
    const int64_t capped = std::min<int64_t>(days, DayNumber(9999, 12, 31) - today);
    out += "Previsi\u00f3n: todo aprendido en " + std::to_string(days) + " d\u00edas (" +
           DayText(today + static_cast<int32_t>(capped)) + ")\n";
  }

  // The views point at the keys of the history's map, which stays unchanged while this runs.
  std::vector<std::pair<int64_t, std::string_view>> hardest;
  for (const auto& [entry, failures] : history.Failures())
    if (failures > 0) hardest.emplace_back(failures, entry);
  // Most failures first; among equals, in the order of their text.
  const size_t shown = std::min<size_t>(hardest.size(), 10);
  std::partial_sort(hardest.begin(), hardest.begin() + static_cast<std::ptrdiff_t>(shown), hardest.end(),
                    [](const auto& a, const auto& b) {
                      // The map has no order of its own; as its keys differ, comparing the text
                      // settles every tie and the same log always gives the same list.
                      return a.first != b.first ? a.first > b.first : a.second < b.second;
                    });
  out += "M\u00e1s dif\u00edciles:\n";
  // The first count is the largest, so its width fits the others; with no failures there is no
  // first element to look at.
  const size_t width = shown == 0 ? 1 : std::to_string(hardest[0].first).size();
  for (size_t i = 0; i < shown; ++i)
    out.append("  ").append(PaddedLeft(hardest[i].first, width)).append(" fallos  ").append(hardest[i].second) += '\n';

  out += HistoryChart(history, today, utf8);
  return out;
}

// --- The picture ---------------------------------------------------------------

namespace {

// A coordinate with two decimals, without the locale's decimal sign.
std::string Num(double v) {
  // The cast truncates, so half a unit is added away from zero first: 12.5 becomes 1250 and is
  // written "12.5".
  const auto hundredths = static_cast<int64_t>(v * 100.0 + (v >= 0 ? 0.5 : -0.5));
  const int64_t whole = hundredths / 100, frac = (hundredths < 0 ? -hundredths : hundredths) % 100;
  std::string s;
  // A whole part of 0 has no sign to print: -0.25 gives -25 hundredths and would come out as
  // "0.25".
  if (hundredths < 0 && whole == 0) s += '-';
  s += std::to_string(whole);
  if (frac != 0) {
    s += '.';
    s += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) s += static_cast<char>('0' + frac % 10);
  }
  return s;
}

struct Frame {
  double X, Y, W, H;
};

constexpr double Width = 860, Left = 80, PlotWidth = 740;
// The gaps between frames hold the title 22 above a frame and the dates and axis name 16 and 34
// below it. This one ends at 290, its axis name stands at 324 and the next title at 358.
constexpr Frame AnswersFrame{Left, 90, PlotWidth, 200};
constexpr Frame SessionsFrame{Left, 380, PlotWidth, 180};
constexpr Frame HitsFrame{Left, 650, PlotWidth, 150};
constexpr double Height = 860;
constexpr const char* RightColour = "#1a9850";
constexpr const char* FailedColour = "#d73027";
constexpr const char* StudyColour = "#4575b4";
constexpr const char* LearnedColour = "#984ea3";
constexpr const char* HitsColour = "#4575b4";

// `y` is the baseline. Neither `text` nor `extra` is escaped, so pass only text without markup
// characters, as the literals, numbers and dates used here are.
void Text(std::string& out, double x, double y, std::string_view text, std::string_view extra = "") {
  out += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\"";
  if (!extra.empty()) out.append(" ").append(extra);
  out.append(">").append(text).append("</text>\n");
}

void Rect(std::string& out, double x, double y, double w, double h, const char* fill) {
  out += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
         "\" fill=\"" + fill + "\"/>\n";
}

// The frame of a chart with its title, the value axis from 0 to `most`
// and its name.
void Axes(std::string& out, const Frame& f, std::string_view id, std::string_view title, std::string_view valueName,
          int64_t most) {
  Text(out, f.X, f.Y - 22, title, "font-size=\"15\" font-weight=\"bold\"");
  out += "<rect id=\"" + std::string(id) + "\" x=\"" + Num(f.X) + "\" y=\"" + Num(f.Y) + "\" width=\"" + Num(f.W) +
         "\" height=\"" + Num(f.H) + "\" fill=\"none\" stroke=\"#808080\"/>\n";
  for (int k = 0; k <= 2; ++k) {
    // Each mark where its value stands, halves rounded down.
    const int64_t value = most * k / 2;
    // A maximum of 0 or 1 has no whole value between its ends, and the middle mark would print 0 a
    // second time.
    if (k == 1 && (value == 0 || value == most)) continue;
    // SVG counts y downwards, so values are taken off the bottom edge. With a maximum of 5 the
    // middle mark is 2 and stands at 2/5 of the height, not halfway.
    const double y = f.Y + f.H - (most == 0 ? 0.0 : f.H * static_cast<double>(value) / static_cast<double>(most));
    Text(out, f.X - 6, y + 4, std::to_string(value), "text-anchor=\"end\" font-size=\"11\"");
  }
  Text(out, 18, f.Y + f.H / 2, valueName,
       "font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 18 " + Num(f.Y + f.H / 2) + ")\"");
}

// Dates under a chart over days first..last: the first, the middle, the last.
void DayAxis(std::string& out, const Frame& f, int32_t first, int32_t last) {
  const int32_t n = last - first + 1;
  std::vector<int32_t> marks{first};
  // One day gets one mark and two days get two, so no date is written over itself.
  if (n > 2) marks.push_back(first + (n - 1) / 2);
  if (n > 1) marks.push_back(last);
  for (int32_t d : marks) {
    // The half puts the date under the middle of its day; HistorySvg places the session points by
    // the same formula, and the two must agree.
    const double x = f.X + f.W * (d - first + 0.5) / n;
    Text(out, x, f.Y + f.H + 16, DayText(d), "text-anchor=\"middle\" font-size=\"11\"");
  }
  Text(out, f.X + f.W / 2, f.Y + f.H + 34, "d\u00eda", "text-anchor=\"middle\" font-size=\"12\"");
}

void Polyline(std::string& out, const std::vector<std::pair<double, double>>& points, const char* colour,
              std::string_view id) {
  // A log may hold answers but no session start, which leaves no points to draw.
  if (points.empty()) return;
  out += "<polyline id=\"" + std::string(id) + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"2\" points=\"";
  for (size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out += ' ';
    out += Num(points[i].first) + "," + Num(points[i].second);
  }
  out += "\"/>\n";
  // A single session would be no line at all: a dot marks each.
  for (const auto& [x, y] : points)
    out += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"2.5\" fill=\"" + colour + "\"/>\n";
}

void Legend(std::string& out, double x, double y, const char* colour, std::string_view text) {
  Rect(out, x, y - 10, 12, 12, colour);
  Text(out, x + 17, y, text, "font-size=\"12\"");
}

}  // namespace

std::string HistorySvg(const StudyHistory& history, bool hasLog, int32_t today,
                       const std::array<int64_t, 14>& byHits) {
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Num(Width) + "\" height=\"" +
         Num(Height) + "\" viewBox=\"0 0 " + Num(Width) + " " + Num(Height) +
         "\" font-family=\"sans-serif\" shape-rendering=\"crispEdges\">\n";
  out += "<title>Zorva: historial de estudio</title>\n";
  Rect(out, 0, 0, Width, Height, "#ffffff");
  Text(out, Width / 2, 32, "Zorva: historial de estudio hasta el " + DayText(today),
       "text-anchor=\"middle\" font-size=\"20\" font-weight=\"bold\"");

  // Also guards FirstDay() and LastDay() below, which need at least one day.
  if (!hasLog || history.Empty()) {
    Text(out, Width / 2, AnswersFrame.Y + 60, "sin historial", "text-anchor=\"middle\" font-size=\"16\"");
  } else {
    const int32_t first = history.FirstDay(), last = history.LastDay();
    const int32_t n = last - first + 1;
    int64_t most = 0, mostEntries = 0;
    for (const auto& [d, c] : history.Days()) {
      most = std::max(most, c.Right + c.Failed);
      // Days without a session hold -1 in both fields; starting from 0 keeps them from affecting
      // the maximum.
      mostEntries = std::max({mostEntries, c.InStudy, c.LearnedSoFar});
    }
    const Frame& a = AnswersFrame;
    Axes(out, a, "respuestas", "Respuestas por d\u00eda", "respuestas", most);
    const double w = a.W / n;
    for (const auto& [d, c] : history.Days()) {
      if (most == 0 || c.Right + c.Failed == 0) continue;
      const double x = a.X + w * (d - first), bottom = a.Y + a.H;
      const double hr = a.H * static_cast<double>(c.Right) / static_cast<double>(most);
      const double hf = a.H * static_cast<double>(c.Failed) / static_cast<double>(most);
      if (c.Right > 0) Rect(out, x, bottom - hr, w, hr, RightColour);
      // Stacked on the right answers with the same scale, so the busiest day just fills the frame:
      // 30 right and 10 failed of 40 are 150 and 50 of its 200.
      if (c.Failed > 0) Rect(out, x, bottom - hr - hf, w, hf, FailedColour);
    }
    DayAxis(out, a, first, last);
    Legend(out, a.X + a.W - 150, a.Y - 22, RightColour, "bien");
    Legend(out, a.X + a.W - 80, a.Y - 22, FailedColour, "mal");

    const Frame& s = SessionsFrame;
    Axes(out, s, "sesiones", "Entradas al empezar cada sesi\u00f3n", "entradas",
         mostEntries);
    std::vector<std::pair<double, double>> study, learned;
    for (const auto& [d, c] : history.Days()) {
      // Line sets both session values together, so one test covers both. The day adds no point,
      // and the line runs straight across it.
      if (c.InStudy < 0) continue;
      const double x = s.X + s.W * (d - first + 0.5) / n;
      auto y = [&](int64_t v) {
        return s.Y + s.H - (mostEntries == 0 ? 0.0 : s.H * static_cast<double>(v) / static_cast<double>(mostEntries));
      };
      study.emplace_back(x, y(c.InStudy));
      learned.emplace_back(x, y(c.LearnedSoFar));
    }
    Polyline(out, study, StudyColour, "en-estudio");
    Polyline(out, learned, LearnedColour, "aprendidas");
    DayAxis(out, s, first, last);
    Legend(out, s.X + s.W - 230, s.Y - 22, StudyColour, "en estudio");
    Legend(out, s.X + s.W - 110, s.Y - 22, LearnedColour, "aprendidas");
  }

  // Outside the branch above, as this chart comes from `byHits` and is drawn without a log too.
  const Frame& h = HitsFrame;
  int64_t most = 0;
  for (int64_t c : byHits) most = std::max(most, c);
  Axes(out, h, "aciertos", "Entradas en estudio por aciertos (ahora)", "entradas", most);
  const double slot = h.W / static_cast<double>(byHits.size());
  for (size_t k = 0; k < byHits.size(); ++k) {
    const double x = h.X + slot * static_cast<double>(k);
    if (most > 0 && byHits[k] > 0) {
      const double bh = h.H * static_cast<double>(byHits[k]) / static_cast<double>(most);
      // The bar takes the middle 70 % of its slot, with 15 % free on either side; the label below
      // is centred on the same slot.
      Rect(out, x + slot * 0.15, h.Y + h.H - bh, slot * 0.7, bh, HitsColour);
    }
    // The index is the number of hits; it is labelled even where no entry has that many.
    Text(out, x + slot / 2, h.Y + h.H + 16, std::to_string(k), "text-anchor=\"middle\" font-size=\"11\"");
  }
  Text(out, h.X + h.W / 2, h.Y + h.H + 34, "aciertos", "text-anchor=\"middle\" font-size=\"12\"");
  out += "</svg>\n";
  return out;
}
