#include "text/learned_copy.h"

#include <string>
#include <string_view>
#include <utility>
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
  HeldFolder in;
  std::string leaf;
  if (HoldFolderOf(file_names::LearnedCopy, in, leaf) == 0 && FileExistsIn(in, leaf)) return;
  const std::string rule(34, '=');
  std::string since = "    Desde : ";
  since += FormatToday().View();
  Replacement f(std::move(in), leaf, file_names::LearnedCopy, file_names::LearnedCopyTemp);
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
// entry.
void AppendLearnedEntry(const ShortText& Line) { AppendLine(file_names::LearnedCopy, OemToAnsi(Line).View()); }

namespace {

// Text after a Ctrl-Z is no part of a text file.
std::string_view BeforeCtrlZ(std::string_view bytes) { return bytes.substr(0, bytes.find('\x1A')); }

// Each line, without its CR LF (or LF); `use` returns false to stop.
void ForEachLine(std::string_view text, const std::function<bool(std::string_view)>& use) {
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!use(l)) return;
    pos = end + 1;
  }
}

bool IsRule(std::string_view l) { return !l.empty() && l.find_first_not_of('=') == std::string_view::npos; }

}  // namespace

void ForEachLearnedLine(std::string_view bytes, const std::function<void(std::string_view)>& use) {
  int rules = 0;
  ForEachLine(BeforeCtrlZ(bytes), [&](std::string_view l) {
    if (rules < 2) {
      if (IsRule(l)) ++rules;
    } else if (l.find_first_not_of(' ') != std::string_view::npos) {
      use(l);
    }
    return true;
  });
}

namespace {

// The date after "Desde :" in its header, trimmed; empty where there is none.
std::string LearnedCopySince(std::string_view bytes) {
  std::string since;
  int rules = 0;
  ForEachLine(BeforeCtrlZ(bytes), [&](std::string_view l) {
    if (IsRule(l)) return ++rules < 2;
    if (size_t d = l.find("Desde :"); d != std::string_view::npos) {
      std::string_view rest = l.substr(d + 7);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
      since = std::string(rest);
      return false;
    }
    return true;
  });
  return since;
}

}  // namespace

// Its header runs to its second rule of "=", with the date after
// "Desde :"; every line that is not empty after it is an entry.
void ReadLearnedCopy(std::string_view bytes, int64_t& learned, std::string& since) {
  learned = 0;
  since = LearnedCopySince(bytes);
  ForEachLearnedLine(bytes, [&](std::string_view) { ++learned; });
}
