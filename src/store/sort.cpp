#include "store/sort.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

#include "frame/file_names.h"
#include "store/vocab_file.h"

// The passes run over the hit counts and record numbers in memory (5 bytes
// a record); the records themselves are only ever streamed, in large parts,
// from the file's cache through one workspace that every step shares:
// memory that is new to the process costs far more the first time it is
// touched than after.

namespace {

constexpr int32_t BlockRecords = 4096;        // 1 MB: the unit of plain reads and copies
constexpr int32_t MostWindowRecords = 65536;  // places within a window are 16-bit
constexpr size_t HitsOffset = offsetof(VocabRecord, Hits);

void ReadExactly(RecordFile& f, int32_t at, char* buf, int32_t count) {
  if (ReadRecordsAt(f, at, buf, count) != count) RunError(dos_error::ShortRead, "read " + f.Name);
}

// The insertion passes, step for step, over the hit counts. Returns for each
// place of the range the offset of the record that ends up there.
std::vector<int32_t> ShellOrder(std::vector<uint8_t>& hits) {
  const int64_t n = static_cast<int64_t>(hits.size());
  std::vector<int32_t> from(hits.size());
  std::iota(from.begin(), from.end(), 0);
  for (int32_t gap : SortGaps(static_cast<int32_t>(n))) {
    for (int64_t i = n - 1 - gap; i >= 0; --i) {
      const uint8_t t = hits[i];
      const int32_t tFrom = from[i];
      int64_t j = i + gap;
      while (j < n && t > hits[j]) {
        hits[j - gap] = hits[j];
        from[j - gap] = from[j];
        j += gap;
      }
      hits[j - gap] = t;
      from[j - gap] = tFrom;
    }
  }
  return from;
}

// Memory for the records on their way: not cleared, as every byte is
// written before it is read.
struct Workspace {
  explicit Workspace(size_t bytes) : Bytes(bytes), Data(new char[bytes]) {}
  size_t Bytes;
  std::unique_ptr<char[]> Data;
};

struct Layout {
  int32_t Window = 0;   // records put in order in memory at once
  int32_t Windows = 0;  // of the range
  int32_t BucketRecords = 0;
  size_t Bytes = 0;     // of the workspace
};

Layout LayoutFor(int32_t n, size_t R) {
  Layout l;
  l.Window = static_cast<int32_t>(std::clamp<size_t>(SortMemoryLimits.WindowBytes / R, 1, MostWindowRecords));
  l.Window = std::min(l.Window, n);
  l.Windows = (n + l.Window - 1) / l.Window;
  const size_t second = static_cast<size_t>(l.Window) * R;  // a window
  size_t first = 0;
  if (l.Windows > 1) {
    l.BucketRecords = static_cast<int32_t>(std::clamp<size_t>(
        SortMemoryLimits.SpillBytes / R / static_cast<size_t>(l.Windows), 1, static_cast<size_t>(l.Window)));
    first = static_cast<size_t>(l.Windows * l.BucketRecords) * R;  // the buckets
  }
  l.Bytes = std::max({first, second, static_cast<size_t>(BlockRecords) * R});
  return l;
}

// Writes the records of src's range, from `first` on, into dst at the same
// place, in the order `from` gives (from[p]: offset of the record that goes
// to offset p). `from` is used up.
//
// A range longer than one window takes two passes: the first reads the range
// in file order and sends each record to the window where it ends, packed
// there in order of arrival; the second puts each window in order in memory
// and tells the disk to start writing it.
void WritePermuted(RecordFile& src, RecordFile& dst, int32_t first, std::vector<int32_t>& from, const Layout& l,
                   Workspace& work) {
  const size_t R = src.RecSize;
  const int32_t n = static_cast<int32_t>(from.size());
  const int32_t window = l.Window, windows = l.Windows;

  // For each window, in order of arrival there, the place each record has
  // within the window.
  std::vector<uint16_t> arrival(from.size());
  if (windows > 1) {
    std::vector<int32_t> place(from.size());
    for (int32_t p = 0; p < n; ++p) place[from[p]] = p;
    std::vector<int32_t>().swap(from);
    char* buckets = work.Data.get();
    const int32_t bucketRecords = l.BucketRecords;
    std::vector<int32_t> filled(windows, 0), flushed(windows, 0);
    auto flush = [&](int32_t w) {
      WriteRecordsAt(dst, first + w * window + flushed[w], buckets + static_cast<size_t>(w) * bucketRecords * R,
                     filled[w]);
      flushed[w] += filled[w];
      filled[w] = 0;
    };
    ForEachRecords(src, first, n, [&](const char* records, int32_t done, int32_t k) {
      for (int32_t r = 0; r < k; ++r) {
        const int32_t p = place[done + r];
        const int32_t w = p / window;
        arrival[w * window + flushed[w] + filled[w]] = static_cast<uint16_t>(p - w * window);
        std::memcpy(buckets + (static_cast<size_t>(w) * bucketRecords + filled[w]) * R, records + r * R, R);
        if (++filled[w] == bucketRecords) flush(w);
      }
    });
    for (int32_t w = 0; w < windows; ++w)
      if (filled[w] > 0) flush(w);
  } else {
    for (int32_t p = 0; p < n; ++p) arrival[from[p]] = static_cast<uint16_t>(p);
    std::vector<int32_t>().swap(from);
  }

  // Second pass: each window, as it arrived, put in its final order and
  // written back; the disk is told to start on it at once.
  char* out = work.Data.get();
  std::unique_ptr<char[]> copy;  // where a window cannot be viewed
  RecordFile& arrivedIn = windows > 1 ? dst : src;
  for (int32_t w = 0; w < windows; ++w) {
    const int32_t at = w * window;
    const int32_t len = std::min(window, n - at);
    RecordView view = ViewRecords(arrivedIn, first + at, len);
    const char* in = view.Data();
    if (view.Empty()) {
      if (!copy) copy.reset(new char[static_cast<size_t>(window) * R]);
      ReadExactly(arrivedIn, first + at, copy.get(), len);
      in = copy.get();
    }
    for (int32_t k = 0; k < len; ++k)
      std::memcpy(out + static_cast<size_t>(arrival[at + k]) * R, in + static_cast<size_t>(k) * R, R);
    // Everything of the window is read before any of it is written over.
    WriteRecordsAt(dst, first + at, out, len);
    StartWriteback(dst, first + at, len);
  }
}

// The range in one pass: each part of the new order gathered from a view
// of the whole range and written at once, the disk told to start on it.
void GatherPermuted(const RecordView& all, RecordFile& dst, int32_t first, const std::vector<int32_t>& from,
                    Workspace& work) {
  const size_t R = dst.RecSize;
  const int32_t n = static_cast<int32_t>(from.size());
  const int32_t part = std::min<int32_t>(BlockRecords, static_cast<int32_t>(work.Bytes / R));
  constexpr int32_t Ahead = 8;
  // The disk is handed a few megabytes at a time: small requests write slower.
  const int32_t batch = static_cast<int32_t>((4u << 20) / R);
  char* out = work.Data.get();
  int32_t started = 0;
  for (int32_t at = 0; at < n;) {
    const int32_t k = std::min(part, n - at);
    for (int32_t p = 0; p < k; ++p) {
      // The records come from all over the range: ask for the next ones early.
      if (at + p + Ahead < n) {
        const char* next = all.Data() + static_cast<size_t>(from[at + p + Ahead]) * R;
        for (size_t line = 0; line < R; line += 64) __builtin_prefetch(next + line);
      }
      std::memcpy(out + static_cast<size_t>(p) * R, all.Data() + static_cast<size_t>(from[at + p]) * R, R);
    }
    WriteRecordsAt(dst, first + at, out, k);
    at += k;
    if (at - started >= batch || at == n) {
      StartWriteback(dst, first + started, at - started);
      started = at;
    }
  }
}

// Records `from` .. `to` - 1 of src to the same places of dst, as they are.
void CopyAsIs(RecordFile& src, RecordFile& dst, int32_t from, int32_t to, Workspace& work) {
  const int32_t most = static_cast<int32_t>(work.Bytes / src.RecSize);
  for (int32_t done = from; done < to;) {
    const int32_t k = std::min(most, to - done);
    ReadExactly(src, done, work.Data.get(), k);
    WriteRecordsAt(dst, done, work.Data.get(), k);
    done += k;
  }
}

}  // namespace

SortMemory SortMemoryLimits;

std::vector<int32_t> SortGaps(int32_t Count) {
  std::vector<int32_t> gaps;
  int32_t gap = Count;
  while (gap > 1) {
    gap = gap < 5 ? 1 : static_cast<int32_t>(int64_t{gap} * 45454 / 100000);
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
  const Layout layout = LayoutFor(n, R);
  Workspace work(layout.Bytes);

  std::vector<uint8_t> hits(n);
  ForEachRecords(F, First, n, [&](const char* records, int32_t done, int32_t k) {
    for (int32_t r = 0; r < k; ++r) hits[done + r] = static_cast<uint8_t>(records[r * R + HitsOffset]);
  });
  std::vector<int32_t> from = ShellOrder(hits);
  std::vector<uint8_t>().swap(hits);
  bool moved = false;
  for (int32_t p = 0; p < n && !moved; ++p) moved = from[p] != p;
  if (!moved) return;

  // The new file is complete and on disk before it takes the old one's name.
  auto write = [=, order = from, work = std::make_shared<Workspace>(std::move(work))](RecordFile& source) mutable {
    Replacement ordered(source.Name, file_names::VocabularyTemp, R);
    RecordFile& tmp = ordered.File();
    Reserve(tmp, FileBytes(source));
    CopyAsIs(source, tmp, 0, First, *work);
    RecordView all;
    if (static_cast<size_t>(n) * R <= SortMemoryLimits.ViewBytes) all = ViewRecords(source, First, n);
    if (!all.Empty())
      GatherPermuted(all, tmp, First, order, *work);
    else
      WritePermuted(source, tmp, First, order, layout, *work);
    // Whatever follows the range, a fragment at the end included, stays as it is.
    Seek(source, Last + 1);
    Seek(tmp, Last + 1);
    CopyRest(source, tmp);
    ordered.Commit(&source);
  };
  // A long range is written behind the program, which reads on in the new
  // order meanwhile; a short one here and now.
  if (n >= SortMemoryLimits.BehindFrom) {
    ReorderBehind(F, First, std::move(from), std::move(write));
  } else {
    write(F);
    int err = TryReset(F);
    if (err != 0) RunError(err, "open " + F.Name);
  }
}
