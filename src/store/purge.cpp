#include "store/purge.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "store/vocab_file.h"

namespace {

constexpr int32_t BlockRecords = 4096;  // 1 MB of records per read

}  // namespace

// The kept records are written to ZORVA.TMP, flushed to disk and renamed over
// ZORVA.DAT: a stop at any moment leaves either the old vocabulary or the new
// one under that name, never neither, and a stale ZORVA.TMP is simply
// replaced by the next removal.
void PurgeLearned() {
  const int32_t n = FileSize(VocabFile);
  if (n <= 1) return;
  VocabRecord last;
  Seek(VocabFile, n - 1);
  Read(VocabFile, &last);
  if (last.Hits < LearnedHits) return;

  RecordFile tmp;
  CreateTemp(tmp, VocabTempName, sizeof(VocabRecord));
  try {
    std::vector<VocabRecord> in(BlockRecords), out(BlockRecords);
    Seek(VocabFile, 0);
    int32_t at = 0;
    while (!Eof(VocabFile)) {
      const int32_t got = ReadRecords(VocabFile, in.data(), BlockRecords);
      // Bytes at the end that make no whole record fail as a short read.
      if (got == 0) RunError(dos_error::ShortRead, std::string("read ") + VocabFileName);
      int32_t kept = 0;
      for (int32_t k = 0; k < got; ++k) {
        // Record 0 is the header whatever its count says.
        if (in[k].Hits < LearnedHits || at + k == 0) out[kept++] = in[k];
      }
      if (kept > 0) WriteRecords(tmp, out.data(), kept);
      at += got;
    }
    Close(VocabFile);
    CommitTemp(tmp, VocabFileName);
  } catch (...) {
    DiscardTemp(tmp);
    throw;
  }
  OpenVocabulary();
}
