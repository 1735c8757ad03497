#include "store/sort.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

#include "platform/file_names.h"
#include "store/vocab_file.h"

// The passes run over the hit counts and record numbers in memory (5 bytes
// a record); the records themselves are gathered in their new order from a
// read-only view of the file, which is its cache and not the program's
// memory, and written in parts of about 256 KB.

namespace {

constexpr size_t HitsOffset = offsetof(VocabRecord, Hits);

// The insertion passes, step for step, over the hit counts. Returns for each
// place of the range the offset of the record that ends up there.
std::vector<int32_t> ShellOrder(std::vector<uint8_t>& hits) {
  const int64_t n = static_cast<int64_t>(hits.size());
  std::vector<int32_t> from(hits.size());
  std::iota(from.begin(), from.end(), 0);
  // Places are never negative where they index.
  auto at = [](int64_t i) { return static_cast<size_t>(i); };
  for (int32_t gap : SortGaps(static_cast<int32_t>(n))) {
    for (int64_t i = n - 1 - gap; i >= 0; --i) {
      const uint8_t t = hits[at(i)];
      const int32_t tFrom = from[at(i)];
      int64_t j = i + gap;
      while (j < n && t > hits[at(j)]) {
        hits[at(j - gap)] = hits[at(j)];
        from[at(j - gap)] = from[at(j)];
        j += gap;
      }
      hits[at(j - gap)] = t;
      from[at(j - gap)] = tFrom;
    }
  }
  return from;
}

// Records `from` .. `to` - 1 of src to the same places of dst, as they are.
void CopyAsIs(RecordFile& src, RecordFile& dst, int32_t from, int32_t to, char* part, int32_t most) {
  for (int32_t done = from; done < to;) {
    const int32_t k = std::min(most, to - done);
    if (ReadRecordsAt(src, done, part, k) != k) RunError(dos_error::ShortRead, "read " + src.Name);
    WriteRecordsAt(dst, done, part, k);
    done += k;
  }
}

// Writes the records of src's range, from `first` on, into dst at the same
// places in the order `from` gives (from[p]: offset of the record that goes
// to offset p), a part at a time; from `all`, a view of the range, or where
// there is none by reads of each run of records that stay together.
void WriteInOrder(const RecordView& all, RecordFile& src, RecordFile& dst, int32_t first,
                  const std::vector<int32_t>& from, char* part, int32_t most) {
  const size_t R = dst.RecSize;
  const int32_t n = static_cast<int32_t>(from.size());
  constexpr int32_t Ahead = 8;
  // The disk is handed a few megabytes at a time: small requests write slower.
  const int32_t batch = std::max<int32_t>(1, static_cast<int32_t>((4u << 20) / R));
  int32_t started = 0;
  for (int32_t at = 0; at < n;) {
    const int32_t k = std::min(most, n - at);
    if (!all.Empty()) {
      const char* records = all.Data();
      // Where place p of this part comes from in the range.
      auto source = [&](int32_t p) { return static_cast<size_t>(from[static_cast<size_t>(at) + static_cast<size_t>(p)]); };
      for (int32_t p = 0; p < k; ++p) {
        // The records come from all over the range: ask for the next ones early.
        if (at + p + Ahead < n) {
          const char* next = records + source(p + Ahead) * R;
          for (size_t line = 0; line < R; line += 64) __builtin_prefetch(next + line);
        }
        std::memcpy(part + static_cast<size_t>(p) * R, records + source(p) * R, R);
      }
    } else {
      auto source = [&](int32_t p) { return from[static_cast<size_t>(at) + static_cast<size_t>(p)]; };
      for (int32_t p = 0; p < k;) {
        int32_t run = 1;
        while (p + run < k && source(p + run) == source(p) + run) ++run;
        if (ReadRecordsAt(src, first + source(p), part + static_cast<size_t>(p) * R, run) != run)
          RunError(dos_error::ShortRead, "read " + src.Name);
        p += run;
      }
    }
    WriteRecordsAt(dst, first + at, part, k);
    at += k;
    if (at - started >= batch || at == n) {
      StartWriteback(dst, first + started, at - started);
      started = at;
    }
  }
}

}  // namespace

SortMemory SortMemoryLimits;

std::vector<int32_t> SortGaps(int32_t Count) {
  std::vector<int32_t> gaps;
  int32_t gap = Count;
  while (gap > 1) {
    if (gap < 5)
      gap = 1;
    else
      gap = static_cast<int32_t>(int64_t{gap} * 45454 / 100000);
    gaps.push_back(gap);
  }
  return gaps;
}

void SortByHits(RecordFile& F, int32_t First, int32_t Last) {
  if (int64_t{Last} - First + 1 < 2) return;
  if (!IsOpen(F)) RunError(dos_error::FileNotOpen, "read " + F.Name);
  if (First < 0) RunError(dos_error::ShortRead, "seek " + F.Name);
  const int32_t n = Last - First + 1;
  const size_t R = F.RecSize;
  const int32_t most = static_cast<int32_t>(std::max<size_t>(1, SortMemoryLimits.PartBytes / R));
  std::unique_ptr<char[]> part(new char[static_cast<size_t>(most) * R]);
  {
    // The view goes before the commit: on some systems a file in view
    // cannot be renamed over.
    RecordView all;
    if (SortMemoryLimits.View) all = ViewRecords(F, First, n);
    std::vector<uint8_t> hits(static_cast<size_t>(n));
    if (!all.Empty()) {
      for (size_t r = 0; r < hits.size(); ++r) hits[r] = static_cast<uint8_t>(all.Data()[r * R + HitsOffset]);
    } else {
      ForEachRecords(F, First, n, [&](const char* records, int32_t done, int32_t k) {
        for (size_t r = 0; r < static_cast<size_t>(k); ++r)
          hits[static_cast<size_t>(done) + r] = static_cast<uint8_t>(records[r * R + HitsOffset]);
      });
    }
    std::vector<int32_t> from = ShellOrder(hits);
    std::vector<uint8_t>().swap(hits);
    bool moved = false;
    for (size_t p = 0; p < from.size() && !moved; ++p) moved = from[p] != static_cast<int32_t>(p);
    if (!moved) return;

    // The new file is complete and on the disk before it takes the old
    // one's name: kill or power cut leave the old order or the new one.
    Replacement ordered(F.Name, file_names::OrderedTemp, R);
    RecordFile& tmp = ordered.File();
    Reserve(tmp, FileBytes(F));
    CopyAsIs(F, tmp, 0, First, part.get(), most);
    WriteInOrder(all, F, tmp, First, from, part.get(), most);
    std::vector<int32_t>().swap(from);
    all = RecordView();
    // Whatever follows the range, a fragment at the end included, stays as it is.
    Seek(F, Last + 1);
    Seek(tmp, Last + 1);
    CopyRest(F, tmp);
    ordered.Commit(&F);
  }
  // The old file's close, which drops its cached pages, waits until the
  // question is on the screen (Retire); it was only read meanwhile.
  Retire(std::move(F.Handle));
  int err = TryReset(F);
  if (err != 0) RunError(err, "open " + F.Name);
}
