#include "store/purge.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"

namespace {

constexpr int32_t BlockRecords = 4096;  // 1 MB of records per read

}  // namespace

// The kept records are written beside ZORVA.DAT and renamed over it. Kill or
// power cut at any moment: the old vocabulary or the new one under that
// name, never neither; a stale ZORVA.PUR is removed at the next start.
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
    Replacement kept(file_names::Vocabulary, file_names::PurgedTemp, sizeof(VocabRecord));
    constexpr size_t R = sizeof(VocabRecord);
    std::unique_ptr<char[]> out(new char[BlockRecords * R]);
    int32_t count = 0;
    auto write = [&] {
      WriteRecords(kept.File(), out.get(), count);
      // The disk starts on what is written while the rest is read.
      StartWriteback(kept.File(), kept.File().Pos - count, count);
      count = 0;
    };
    ForEachRecords(VocabFile, 0, n, [&](const char* records, int32_t at, int32_t got) {
      for (int32_t k = 0; k < got; ++k) {
        const char* record = records + static_cast<size_t>(k) * R;
        // Record 0 is the header whatever its count says.
        if (static_cast<uint8_t>(record[offsetof(VocabRecord, Hits)]) >= LearnedHits && at + k != 0) continue;
        std::memcpy(out.get() + static_cast<size_t>(count) * R, record, R);
        if (++count == BlockRecords) write();
      }
    });
    if (count > 0) write();
    kept.Commit(&VocabFile);
  }
  // The old file was only read since the replacement began, so its close
  // cannot lose anything; it is put off until the question is on the
  // screen. OpenVocabulary opens the new one.
  Retire(std::move(VocabFile.Handle));
  OpenVocabulary();
}
