#include "store/purge.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frame/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"

namespace {

constexpr int32_t BlockRecords = 4096;  // 1 MB of records per read

}  // namespace

// The kept records are written beside ZORVA.DAT and renamed over it. Kill or
// power cut at any moment: the old vocabulary or the new one under that
// name, never neither; a stale ZORVA.TMP is removed at the next start.
// The new file is made of whole records only: bytes at the end of the old
// one that make no whole record are left behind.
void PurgeLearned() {
  const int32_t n = FileSize(VocabFile);
  if (n <= 1) return;
  VocabRecord last;
  Seek(VocabFile, n - 1);
  Read(VocabFile, &last);
  if (last.Hits < LearnedHits) return;

  {
    Replacement kept(file_names::Vocabulary, file_names::VocabularyTemp, sizeof(VocabRecord));
    std::vector<VocabRecord> in(BlockRecords), out(BlockRecords);
    Seek(VocabFile, 0);
    for (int32_t at = 0; at < n;) {
      const int32_t got = ReadRecords(VocabFile, in.data(), std::min(BlockRecords, n - at));
      if (got == 0) RunError(dos_error::ShortRead, std::string("read ") + file_names::Vocabulary);
      int32_t count = 0;
      for (int32_t k = 0; k < got; ++k) {
        // Record 0 is the header whatever its count says.
        if (in[k].Hits < LearnedHits || at + k == 0) out[count++] = in[k];
      }
      if (count > 0) {
        WriteRecords(kept.File(), out.data(), count);
        // The disk starts on what is written while the rest is read.
        StartWriteback(kept.File(), kept.File().Pos - count, count);
      }
      at += got;
    }
    kept.Commit(&VocabFile);
  }
  // The old file goes when its last handle does.
  CloseInBackground(std::move(VocabFile.Handle));
  OpenVocabulary();
}
