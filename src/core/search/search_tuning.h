// The fit search with its choices set by hand, and the search cell by cell:
// for the tests, the fuzzer and the benchmark, which run every strategy
// against the plain search. Built into keyfit_search_tuning, which they link
// and the program does not: the program calls find_placement and
// find_turned_placement of search.h alone.
#pragma once

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/search.h"
#include "core/search/search_parts.h"

// The choices of search_parts.h: the budget placement by placement, the
// method of laying rows a row offset at a time, and the use of the transform.
using SearchTuning = SearchChoices;

// find_placement with its strategy set by hand; the result is the same.
Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning);

// find_turned_placement the same way.
Placement find_turned_placement_tuned(const Matrix& lock, const Matrix& key, Orientation turn,
                                      SearchTuning tuning);

// The same search, cell by cell and with no storage of its own: what the
// search falls back on when it cannot have storage for its masks.
Placement find_placement_by_cells(const Matrix& lock, const Matrix& key);

// The same for the key turned by `turn`, read from the key as entered.
Placement find_turned_placement_by_cells(const Matrix& lock, const Matrix& key, Orientation turn);
