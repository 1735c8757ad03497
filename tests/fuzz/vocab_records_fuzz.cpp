// ZORVA.DAT as the program reads it: whole records up to a fragment at the
// end, the ordering by hit count, the removal of learned entries, and the
// matching of an answer against a record's line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drill/grade.h"
#include "fuzz/fuzz_check.h"
#include "platform/files.h"
#include "store/purge.h"
#include "store/sort.h"
#include "store/vocab_file.h"
#include "text/normalize.h"

namespace {

constexpr size_t R = sizeof(VocabRecord);

std::string FileBytes(const char* name) {
  std::string out;
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) return out;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

void PutFile(const char* name, const uint8_t* data, size_t size) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
  ::close(fd);
}

std::vector<std::string> WholeRecords(const std::string& bytes) {
  std::vector<std::string> out;
  for (size_t at = 0; at + R <= bytes.size(); at += R) out.push_back(bytes.substr(at, R));
  return out;
}

uint8_t HitsOf(const std::string& record) { return static_cast<uint8_t>(record[R - 1]); }

// Every item of the side after ">" is a right answer, typed in any case and
// with blanks around it; matching takes items between separators only.
void CheckMatching(const VocabRecord& r) {
  const ShortText line = r.Line;
  const size_t arrow = line.Find(">");
  if (arrow == std::string_view::npos || arrow + 2 > line.Length()) return;
  ShortText list = UpperCase850(line.Sub(arrow + 2));
  list.PushBack(';');
  size_t from = 0;
  for (size_t k = 0; k < list.Length(); ++k) {
    const uint8_t ch = list[k];
    if (ch != ',' && ch != '.' && ch != ';') continue;
    const ShortText item = TrimSpaces(list.Sub(from, k - from));
    from = k + 1;
    if (item.Empty()) continue;
    FUZZ_CHECK(MatchAnswer(list, item));
    // Part of an item is not the item, where no other item is that part.
    if (item.Length() > 1) {
      const ShortText part = TrimSpaces(item.Sub(0, item.Length() - 1));
      bool another = false;
      size_t f = 0;
      for (size_t j = 0; j < list.Length(); ++j) {
        if (list[j] != ',' && list[j] != '.' && list[j] != ';') continue;
        another |= TrimSpaces(list.Sub(f, j - f)) == part;
        f = j + 1;
      }
      if (!another) FUZZ_CHECK(!MatchAnswer(list, part));
    }
  }
}

char folder[] = "/tmp/zorva-fuzz-XXXXXX";

void RemoveFolder() {
  for (const char* name : {"ZORVA.DAT", "ZORVA.TMP", "ZORVA.$$$", "ZORVA.JNL"}) ::unlink(name);
  if (::chdir("/") == 0) ::rmdir(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One folder of its own for every run of the target, gone at its end.
  FUZZ_CHECK(::mkdtemp(folder) != nullptr);
  FUZZ_CHECK(::chdir(folder) == 0);
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * R) return 0;
  ::unlink("ZORVA.TMP");
  PutFile("ZORVA.DAT", data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> records = WholeRecords(bytes);

  // Reading: every whole record as it stands, never the fragment.
  Assign(VocabFile, "ZORVA.DAT", R);
  FUZZ_CHECK(TryReset(VocabFile) == 0);
  FUZZ_CHECK(FileSize(VocabFile) == static_cast<int32_t>(records.size()));
  for (size_t k = 0; !Eof(VocabFile); ++k) {
    FUZZ_CHECK(k < records.size());
    VocabRecord r;
    Read(VocabFile, &r);
    FUZZ_CHECK(std::memcmp(&r, records[k].data(), R) == 0);
    FUZZ_CHECK(r.Line.Length() <= ShortText::MaxLength);
    CheckMatching(r);
  }

  // Ordering: the same records, the header first, ascending by count, in
  // the order a stable sort would give where counts are equal (the gaps
  // end with 1, an insertion pass, but earlier gaps may swap equals: only
  // the counts and the set of records are checked).
  const int32_t n = FileSize(VocabFile);
  if (n > 2) {
    SortByHits(VocabFile, 1, n - 1);
    const std::vector<std::string> sorted = WholeRecords(FileBytes("ZORVA.DAT"));
    FUZZ_CHECK(sorted.size() == records.size());
    FUZZ_CHECK(sorted[0] == records[0]);
    for (size_t k = 2; k < sorted.size(); ++k) FUZZ_CHECK(HitsOf(sorted[k - 1]) <= HitsOf(sorted[k]));
    std::vector<std::string> a(records.begin() + 1, records.end()), b(sorted.begin() + 1, sorted.end());
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    FUZZ_CHECK(a == b);
    // Ordering what is in order changes nothing.
    Seek(VocabFile, 0);
    SortByHits(VocabFile, 1, n - 1);
    FUZZ_CHECK(WholeRecords(FileBytes("ZORVA.DAT")) == sorted);
  }
  Close(VocabFile);

  // Removal: where the last record is learned, the header and the entries
  // still in study stay, in their order, and nothing else.
  Assign(VocabFile, "ZORVA.DAT", R);
  FUZZ_CHECK(TryReset(VocabFile) == 0);
  const std::vector<std::string> before = WholeRecords(FileBytes("ZORVA.DAT"));
  PurgeLearned();
  const std::vector<std::string> after = WholeRecords(FileBytes("ZORVA.DAT"));
  std::vector<std::string> expected = before;
  if (before.size() > 1 && HitsOf(before.back()) >= LearnedHits) {
    expected.assign(1, before[0]);
    for (size_t k = 1; k < before.size(); ++k)
      if (HitsOf(before[k]) < LearnedHits) expected.push_back(before[k]);
  }
  // The header is rewritten when the file is opened again.
  FUZZ_CHECK(after.size() == expected.size());
  for (size_t k = 1; k < after.size(); ++k) FUZZ_CHECK(after[k] == expected[k]);
  if (IsOpen(VocabFile)) Close(VocabFile);
  return 0;
}
