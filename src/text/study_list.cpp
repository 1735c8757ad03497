#include "text/study_list.h"

#include <string>
#include <vector>

#include "external/launch.h"
#include "frame/file_names.h"
#include "frame/version.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/codepage.h"
#include "text/learned_copy.h"

namespace {

constexpr int32_t BlockRecords = 4096;  // 1 MB of records per read

}  // namespace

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

    std::vector<VocabRecord> block(BlockRecords);
    Seek(VocabFile, 1);
    for (;;) {
      const int32_t got = ReadRecords(VocabFile, block.data(), BlockRecords);
      if (got == 0) break;
      for (int32_t k = 0; k < got; ++k)
        if (block[k].Hits < LearnedHits) list.WriteLine(OemToAnsi(block[k].Line).View());
    }
    list.Commit();
  }

  Seek(VocabFile, resumeAt);
  OpenInNotepad(file_names::StudyList);
}
