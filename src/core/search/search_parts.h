// What the searches that search.cc chooses between share: the choices it
// makes (set by hand through search_tuning.h in the tests, the fuzzer and the
// benchmark), what each search says it found, and the searches themselves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/key_masks.h"
#include "core/search/search.h"
#include "core/search/search_cost.h"

// How a row of teeth is laid over a lock row when all placements of one row
// offset are tested at once (see search_by_row_offsets.cc); `chosen` picks the
// cheapest for each lock row, the others are forced.
enum class RowMethod { chosen, each_open_placement, each_solid_cell, byte_table, runs_of_teeth };

// Whether a run of equal key rows is laid as one window over that many lock
// rows: where it costs less, for every run (even of one row), or never.
enum class RowRuns { chosen, every, none };

// Whether a run of `length` equal key rows is laid as one window: where
// laying its rows one by one costs more.
inline bool laid_as_window(int64_t length, RowRuns runs) {
  if (runs == RowRuns::chosen) return length * clash_update_cost > window_update_cost;
  return runs == RowRuns::every && length > 0;
}

// When the search hands the row offsets not yet searched to the search by
// transform: chosen, at once where the row search's bound for this lock and
// key already passes the limit and else once the other searches' work
// passes it; at_limit, only once the work passes the limit; at once; or
// never.
enum class TransformUse { chosen, at_limit, at_once, never };

// The choices search.cc makes, each also to be set by hand.
struct SearchChoices {
  // Word tests allowed to the placement-by-placement search at the start,
  // growing with each placement as search_cost.h says, before all placements
  // of a row offset are tested at once; negative: the default. 0 tests a row
  // offset at a time from the first.
  int64_t budget = -1;
  RowMethod method = RowMethod::chosen;
  RowRuns runs = RowRuns::chosen;
  TransformUse transform = TransformUse::chosen;
};

// The searches, in the order the chooser may go through them.
enum class SearchKind { none, placements, row_offsets, transform, cells };

// One search handing the row offsets from next_down on to the next.
struct Handover {
  SearchKind from = SearchKind::none, to = SearchKind::none;
  int64_t next_down = 0;
  int64_t work = 0;  // the work counted by then, of all the searches before
  // The work of the step the search did not take, when it stopped before a
  // step that would pass its limit; 0 when it stopped past the limit.
  int64_t step_not_taken = 0;
};

// What one search of one orientation spent: the steps its loops took (each
// loop's trip count, added once at the loop), the work counted (word
// operations, as the cost formulas count them), which search gave the
// answer, and each handover.
struct SearchReport {
  int64_t steps = 0;
  int64_t work = 0;
  // The limit past which the work goes to the transform (INT64_MAX when it
  // never does), and the row search's bound for this lock and key, from the
  // row offset it started at.
  int64_t transform_limit = 0;
  int64_t row_offsets_bound = 0;
  // The budget placement by placement began with, where it ran.
  int64_t placements_budget = 0;
  SearchKind answered_by = SearchKind::none;
  std::size_t handover_count = 0;
  Handover handovers[6];
};

// find_turned_placement with the choices given; what it spent into `report`
// when there is one.
Placement search_with_choices(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared,
                              SearchChoices choices, SearchReport* report = nullptr);

// A placement at which the key fits, inside the search (where no fit is an
// empty std::optional, not offsets of -1).
struct Fit {
  int32_t right = 0;
  int32_t down = 0;
};

inline Placement placement_of(std::optional<Fit> fit) {
  if (!fit) return {};
  return {.right = fit->right, .down = fit->down};
}

// What a search of the row offsets from some row offset on found: the first
// fit among them (the first of search.h), or else the first row offset it
// did not search, past the last when it searched them all.
struct Searched {
  std::optional<Fit> fit;
  int64_t next_down = 0;
  int64_t work = 0;   // word operations it took, as its cost formula counts them
  int64_t steps = 0;  // the trips of its loops
  // When it stopped before a step whose work would take it past its limit:
  // that step's work.
  int64_t step_not_taken = 0;
};

// The last row and column offsets. 64-bit: a negative key size can push
// either past INT32_MAX, and the other may be negative.
struct LastOffsets {
  int64_t down;
  int64_t right;
};

// Word operations of testing tooth row i against a lock row: its words that
// hold teeth, and the setup.
inline int64_t row_test_cost(const Teeth& teeth, std::size_t i) {
  return int64_t{teeth.end_word[i]} - teeth.first_word[i] + test_cost;
}

// The storage of a matrix's cells, which the search's storage budget is
// made from (search_storage_budget of search_cost.h).
inline int64_t cells_storage(const Matrix& m) {
  return static_cast<int64_t>(stored_rows(m) * stored_cols(m)) * cell_bytes;
}

// The storage budget of each orientation's search of the key in the lock:
// shared by the orientations in which the key, as entered or turned, is no
// larger than the lock (two of them for each way the key lies).
inline int64_t search_budget(const Matrix& lock, const Matrix& key) {
  const bool lengthwise = key.rows <= lock.rows && key.cols <= lock.cols;
  const bool crosswise = key.cols <= lock.rows && key.rows <= lock.cols;
  const int64_t searches = std::max<int64_t>(1, 2 * lengthwise + 2 * crosswise);
  return search_storage_budget(cells_storage(lock), cells_storage(key), searches);
}

// Each search below gives nothing when it cannot have its storage; the
// chooser then searches cell by cell, which needs none.

// Placement by placement, from the first, until the word operations pass
// `budget`, which grows with every placement tried, or, looked at before
// each row offset, `work_limit`. For a key with a tooth and both last
// offsets at least 0.
std::optional<Searched> search_by_placements(const Matrix& lock, const Teeth& teeth, LastOffsets last,
                                             int64_t budget, int64_t work_limit);

// All placements of a row offset at once, from row offset `start` on, until
// the work passes `work_limit` word operations: looked at after each
// pattern and run laid over a lock row, and before each dilation that would
// pass it; it then hands on the first row offset not complete. With the
// method and the runs of the choices other than chosen, laying every
// pattern and run that way. Its storage stays within `storage_left` bytes,
// what is left of the search's storage budget, but for what it cannot
// search without (the ring of masks and a lock row's buffers). For a key
// with a tooth, both last offsets at least 0 and 0 <= start <= last down + 1.
std::optional<Searched> search_by_row_offsets(const Matrix& lock, const Teeth& teeth,
                                              const Patterns& patterns, LastOffsets last, int64_t start,
                                              int64_t work_limit, SearchChoices choices,
                                              int64_t storage_left);

// What the search a row offset at a time cannot do without, for a key with a
// tooth: the ring of masks and a lock row's buffers, which it takes even
// past its budget; the chooser keeps the patterns within what is left.
int64_t row_offsets_needed_storage(const Teeth& teeth, LastOffsets last);

// Cell by cell from row offset `start` on, for the key turned by `turn`,
// with no storage of its own.
std::optional<Fit> search_by_cells(const Matrix& lock, const Matrix& key, Orientation turn, int64_t start);
