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

// How the new order is written. Tests make the parts small, so that short
// ranges cross many of them, and turn the view off to take the path of a
// system that cannot view the file.
struct SortMemory {
  // The new order goes to the disk in writes of about this size: larger
  // ones go slower through the file cache.
  size_t PartBytes = 256u << 10;
  // The records are gathered from a view of the file where there is one.
  bool View = true;
};
extern SortMemory SortMemoryLimits;

// The gaps of the insertion passes over a range of `Count` records, in order:
// each is the one before times 45454/100000 (integer arithmetic), or 1 once
// the one before is below 5. Empty for fewer than two records.
std::vector<int32_t> SortGaps(int32_t Count);
