#include "text/study_list.h"

#include <string>

#include "external/launch.h"
#include "frame/version.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/codepage.h"
#include "text/learned_copy.h"

namespace {

constexpr const char* StudyListName = "ZVLISTA.TXT";
constexpr const char* StudyListTemp = "ZVLISTA.TMP";

}  // namespace

void WriteStudyList() {
  int32_t resumeAt = FilePos(VocabFile);

  // Replaced whole, never written through a link of that name; a read-only
  // file or a directory of that name is refused as a rewrite would be.
  TextFile list;
  CreateReplacement(list, StudyListName, StudyListTemp);
  const std::string rule(36, '=');
  WriteLine(list, "");
  WriteLine(list, rule);
  WriteLine(list, "             " + std::string(ProgramTitle));
  WriteLine(list, "LISTADO DEL VOCABULARIO POR APRENDER");
  WriteLine(list, "         " + FormatToday().Str());
  WriteLine(list, rule);
  WriteLine(list, "");
  WriteLine(list, "");

  Seek(VocabFile, 1);
  while (!Eof(VocabFile)) {
    VocabRecord rec;
    Read(VocabFile, &rec);
    if (rec.Hits < LearnedHits) WriteLine(list, OemToAnsi(rec.Line).View());
  }
  CommitTemp(list, StudyListName);

  Seek(VocabFile, resumeAt);
  OpenInNotepad(StudyListName);
}
