// The fit search with its strategy set by hand, and the search cell by cell:
// for the tests, the fuzzer and the benchmark, which run every strategy
// against the plain search. The program itself calls find_placement alone.
#pragma once

#include <cstdint>

#include "core/matrix.h"
#include "core/search.h"

// How a row of teeth is laid over a lock row when all placements of one row
// offset are tested at once (see search_by_row_offsets.cc); `chosen` picks the
// cheapest for each lock row, the others are forced.
enum class RowMethod { chosen, each_open_placement, each_solid_cell, byte_table, runs_of_teeth };

struct SearchTuning {
  // Word tests allowed to the placement-by-placement search at the start,
  // growing with each placement as search_cost.h says, before all placements
  // of a row offset are tested at once; negative: the default. 0 tests a row
  // offset at a time from the first.
  int64_t budget = -1;
  RowMethod method = RowMethod::chosen;
};

// find_placement with its strategy set by hand; the result is the same.
Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning);

// The same search, cell by cell and with no storage of its own: what
// find_placement falls back on when it cannot have storage for its masks.
Placement find_placement_by_cells(const Matrix& lock, const Matrix& key);

// The same for the key turned by `turn`, read from the key as entered.
Placement find_turned_placement_by_cells(const Matrix& lock, const Matrix& key, Orientation turn);
