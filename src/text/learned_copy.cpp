#include "text/learned_copy.h"

#include <string>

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
  if (FileExists(file_names::LearnedCopy)) return;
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
// entry.
void AppendLearnedEntry(const ShortText& Line) { AppendLine(file_names::LearnedCopy, OemToAnsi(Line).View()); }
