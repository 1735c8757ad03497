#include "text/learned_copy.h"

#include <string>

#include "frame/version.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "text/codepage.h"

namespace {

constexpr const char* LearnedCopyFileName = "ZVCOPIA.TXT";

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

void EnsureLearnedCopyFile() {
  // Whatever file is there already is the learner's; only a missing one is made.
  if (FileExists(LearnedCopyFileName)) return;
  const std::string rule(34, '=');
  std::string since = "    Desde : ";
  since += FormatToday().View();
  // Written aside and renamed into place: a header cut short by a full disk
  // would otherwise count as the learner's file for good.
  TextFile f;
  CreateTemp(f, "ZVCOPIA.TMP");
  WriteLine(f, "");
  WriteLine(f, rule);
  WriteLine(f, "            " + std::string(ProgramTitle));
  WriteLine(f, "COPIA DEL VOCABULARIO YA APRENDIDO");
  WriteLine(f, since);
  WriteLine(f, rule);
  WriteLine(f, "");
  WriteLine(f, "");
  CommitTemp(f, LearnedCopyFileName);
}

void AppendLearnedEntry(const ShortText& Line) {
  TextFile f;
  OpenAppend(f, LearnedCopyFileName);
  WriteLine(f, OemToAnsi(Line).View());
  // On the disk before the record says 14 and the next start drops the entry.
  Flush(f);
  Close(f);
}
