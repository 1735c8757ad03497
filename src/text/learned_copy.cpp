#include "text/learned_copy.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_names.h"
#include "frame/version.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "text/codepage.h"

namespace {

constexpr const char* DayNames[7] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
constexpr const char* MonthNames[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                        "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// The last line of ZVCOPIA.TXT as the run found it. A run stopped after it
// had appended an entry but before the record said 14 left that entry
// there; when the entry is learned again, the line is not copied twice.
std::string lastLineAtStart;

void RememberLastLine() {
  lastLineAtStart.clear();
  std::string tail;
  // An entry's line is at most 255 bytes and its CR LF.
  if (!ReadFileTail(file_names::LearnedCopy, 600, tail) || tail.size() < 2 || tail.compare(tail.size() - 2, 2, "\r\n") != 0)
    return;
  tail.resize(tail.size() - 2);
  const size_t before = tail.rfind("\r\n");
  if (before == std::string::npos && tail.size() == 600 - 2) return;  // no whole line in view
  lastLineAtStart = before == std::string::npos ? tail : tail.substr(before + 2);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    pos = end + 1;
  }
  return lines;
}

}  // namespace

ShortText FormatToday() {
  clock_service::Date d = clock_service::Today();
  // The clock never gives values outside these ranges; clamp rather than
  // index past a table if it ever does.
  int dow = d.DayOfWeek >= 0 && d.DayOfWeek <= 6 ? d.DayOfWeek : 0;
  int month = d.Month >= 1 && d.Month <= 12 ? d.Month : 1;
  std::string text = DayNames[dow];
  text += "  ";
  text += MonthNames[month - 1];
  text += ' ';
  if (d.Day < 10) text += '0';
  text += std::to_string(d.Day);
  text += ", ";
  text += std::to_string(d.Year);
  return ShortText(text);
}

// Written aside and renamed into place (see Replacement): a header cut short
// by a full disk would otherwise count as the learner's file for good.
void EnsureLearnedCopyFile() {
  // Whatever file is there already is the learner's; only a missing one is made.
  if (FileExists(file_names::LearnedCopy)) {
    RememberLastLine();
    return;
  }
  lastLineAtStart.clear();
  const std::string rule(34, '=');
  std::string since = "    Desde : ";
  since += FormatToday().View();
  Replacement f(file_names::LearnedCopy, file_names::LearnedCopyTemp);
  f.WriteLine("");
  f.WriteLine(rule);
  f.WriteLine("            " + std::string(ProgramTitle));
  f.WriteLine("COPIA DEL VOCABULARIO YA APRENDIDO");
  f.WriteLine(since);
  f.WriteLine(rule);
  f.WriteLine("");
  f.WriteLine("");
  f.Commit();
}

// On the disk, whole, before the record says 14 and the next start drops the
// entry. The copy's last line at start is this very entry only where a stop
// came between its append and the record's 14: then it is in already.
void AppendLearnedEntry(const ShortText& Line) {
  const ShortText line = OemToAnsi(Line);
  if (!lastLineAtStart.empty() && line.View() == lastLineAtStart) {
    lastLineAtStart.clear();
    return;
  }
  AppendLine(file_names::LearnedCopy, line.View());
}

// Its header runs to its second rule of "=", with the date after
// "Desde :"; every line that is not empty after it is an entry.
void ReadLearnedCopy(std::string_view bytes, int64_t& learned, std::string& since) {
  learned = 0;
  since.clear();
  // Text after a Ctrl-Z is no part of a text file.
  if (size_t z = bytes.find('\x1A'); z != std::string_view::npos) bytes = bytes.substr(0, z);
  int rules = 0;
  for (std::string_view l : SplitLines(bytes)) {
    if (rules < 2) {
      if (!l.empty() && l.find_first_not_of('=') == std::string_view::npos) ++rules;
      else if (size_t d = l.find("Desde :"); d != std::string_view::npos && since.empty()) {
        std::string_view rest = l.substr(d + 7);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
        since = std::string(rest);
      }
      continue;
    }
    if (l.find_first_not_of(' ') != std::string_view::npos) ++learned;
  }
}
