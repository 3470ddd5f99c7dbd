// The fit search: the first placement at which a key fits into the lock.
#pragma once

#include <cstdint>

#include "core/matrix.h"

// Offsets of the key's top-left cell within the lock; both -1 when nothing
// fits.
struct Placement {
  int32_t right = -1;
  int32_t down = -1;
};

// Tries every placement, top to bottom and then left to right, and gives the
// first at which no tooth of the key (a cell equal to 1) lies over a solid
// lock cell (any cell other than 0).
Placement find_placement(const Matrix& lock, const Matrix& key);

// The same search, cell by cell and with no storage of its own: what
// find_placement falls back on when it cannot have storage for its masks.
Placement find_placement_by_cells(const Matrix& lock, const Matrix& key);

// How a row of teeth is laid over a lock row when all placements of one row
// offset are tested at once (see search.cc); `chosen` picks the cheapest for
// each lock row, the others are forced for tests and benchmarks.
enum class RowMethod { chosen, each_open_placement, each_solid_cell, byte_table, runs_of_teeth };

struct SearchTuning {
  // Word tests allowed to the placement-by-placement search at the start,
  // growing by two row tests a placement, before all placements of a row
  // offset are tested at once; negative: the default. 0 tests a row offset at
  // a time from the first.
  int64_t budget = -1;
  RowMethod method = RowMethod::chosen;
};

// find_placement with its strategy set by hand; the result is the same.
Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning);
