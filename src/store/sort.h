#pragma once

#include <cstdint>

#include "platform/files.h"

// Orders records First..Last of the file ascending by hit count, in exactly
// the order a gap-insertion sort over the file would leave them.
void SortByHits(RecordFile& F, int32_t First, int32_t Last);
