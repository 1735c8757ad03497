#include "text/study_list.h"

#include <cstring>
#include <string>

#include "console/front.h"
#include "platform/file_names.h"
#include "frame/version.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/codepage.h"
#include "text/learned_copy.h"

// Replaced whole (see Replacement): kill or power cut leave the old list or
// the new one. A read-only list or a directory of that name is refused as a
// rewrite would be.
void WriteStudyList() {
  int32_t resumeAt = FilePos(VocabFile);

  {
    Replacement list(file_names::StudyList, file_names::StudyListTemp);
    const std::string rule(36, '=');
    list.WriteLine("");
    list.WriteLine(rule);
    list.WriteLine("             " + std::string(ProgramTitle));
    list.WriteLine("LISTADO DEL VOCABULARIO POR APRENDER");
    list.WriteLine("         " + FormatToday().Str());
    list.WriteLine(rule);
    list.WriteLine("");
    list.WriteLine("");

    ForEachRecords(VocabFile, 1, FileSize(VocabFile) - 1, [&](const char* records, int32_t, int32_t got) {
      VocabRecord rec;
      for (int32_t k = 0; k < got; ++k) {
        std::memcpy(&rec, records + static_cast<size_t>(k) * sizeof rec, sizeof rec);
        if (rec.Hits < LearnedHits) list.WriteLine(OemToAnsi(rec.Line).View());
      }
    });
    list.Commit();
  }

  Seek(VocabFile, resumeAt);
  CurrentFront().ShowStudyList();
}
