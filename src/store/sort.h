#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"

// Orders records First..Last of the file ascending by hit count, in exactly
// the order a gap-insertion sort over the file would leave them.
//
// The order is worked out in memory from the hit counts alone; when anything
// moves, the whole file is written anew beside the old one and renamed over
// it: kill or power cut at any moment leave the old file or the new one. `F`
// is then open again on the new file. When nothing moves nothing is written.
// The position on return is undefined; the caller seeks.
void SortByHits(RecordFile& F, int32_t First, int32_t Last);

// How much of a long range is held in memory at once. The defaults order a
// million entries in under 24 MB; tests make them small so that short
// ranges take the paths of long ones.
struct SortMemory {
  size_t WindowBytes = 4u << 20;   // put in order in memory at once
  size_t SpillBytes = 8u << 20;    // buffers of the records on their way to their window
  // A range up to this size is put in order in one pass, from a view of the
  // whole of it in the file's cache, which the memory limit allows for it.
  size_t ViewBytes = 16u << 20;
  // A range this long is written behind the program (see ReorderBehind):
  // its first questions need not wait for the disk.
  int32_t BehindFrom = 65536;
};
extern SortMemory SortMemoryLimits;

// The gaps of the insertion passes over a range of `Count` records, in order:
// each is the one before times 45454/100000 (integer arithmetic), or 1 once
// the one before is below 5. Empty for fewer than two records.
std::vector<int32_t> SortGaps(int32_t Count);
