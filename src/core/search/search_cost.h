// The search's cost model in one place: every constant that the budget of
// the search placement by placement, the choice between the two searches and
// the choice of a method for each lock row are made of. The cost notes at the
// top of the search files and the formulas of docs/performance.md are checked
// against these by SearchCost.NotesAndPerformanceDocumentFollowTheConstants.
#pragma once

#include <cstddef>
#include <cstdint>

// A row test costs the words it reads (those of its teeth, up to the first
// that meets a solid cell) and this many more: its setup, and the branch on
// its outcome, which the processor often guesses wrong. Measured: 3.7 ns a
// row test of one word placement by placement (a random key of 50,000 x 32
// over a lock of 100,000 x 64 with one cell in a thousand solid), against
// 0.37 ns a word operation of the row search (the corner pair of
// tests/workloads.h at 750).
constexpr int64_t test_cost = 8;

// Placement by placement, the budget starts at this many word operations
// for each word of the lock's packed rows ...
constexpr int64_t budget_per_lock_word = 32;
// ... and grows by this many row tests of average cost a placement: a search
// that needs no more than that goes on to the end.
constexpr int64_t tests_per_placement = 2;
// Where the transform may follow, the budget stays within this share of the
// transform's limit (a quarter of what the transform costs): on a narrow
// lock, whose rows are a word each, 32 words a lock word come to as much as
// the whole transform (a lock of 100,000 x 2: 7.7 million word operations
// on 15 placements before the handover, against a limit of 21.8 million).
constexpr int64_t placements_limit_share = 8;

// Words a packed lock row takes past its cells, placement by placement: a
// test that straddles a word boundary may read one word beyond the last.
constexpr int64_t window_spare_words = 1;
// The same a row offset at a time, for a lock row and a table entry: room to
// shift by the teeth's width and read a word past it.
constexpr int64_t row_spare_words = 2;

// Entries of the table of a lock row's dilations: one for each 8-bit pattern
// of teeth.
constexpr int64_t table_entries = 256;
// The table is built at most once a lock row, for all patterns: each
// pattern's share of it, for rows of row_words words.
constexpr int64_t table_share(int64_t row_words, std::size_t patterns) {
  return table_entries * row_words / static_cast<int64_t>(patterns);
}

// A shifted OR or a dilation costs this many words' worth to set up.
constexpr int64_t call_cost = 8;
// Word operations each word of a row offset's mask takes to take in a
// dilation and to say whether an offset is still open.
constexpr int64_t clash_update_cost = 2;
// Word operations each word of a row offset's mask takes, a lock row, for a
// run of equal key rows laid as one window (the dilation kept in its block,
// the prefix and suffix ORs, the OR into the row offset and whether it is
// still open), with a margin for the row offsets dropped early that laying
// the rows one by one would skip: a run is laid as one window when its
// rows, laid one by one, would cost more.
constexpr int64_t window_update_cost = 8;
// A word operation of the search by transform, as transform_cost counts
// them, takes about as long as this many of the other searches' (measured on
// the wide lattice of 20 x 450000, where the byte table's reads run two to
// one against the transform's): the others hand over once their work passes
// the transform's cost this many times.
constexpr int64_t transform_work_ratio = 2;
// Within the cache's reach (both sides of the grid within
// transform_cache_points), the transform's operations take less time than
// the others': measured, with the counts of each pair of orientations made
// at once, 0.44 to 0.55 ns on the corner pair at 500 and 750, against 0.65
// to 1.0 for the row search's on the corner pair at 500 and on workload E.
// There the others hand over once their work passes the transform's cost
// once (transform_ratio_for, search_by_transform.h).
constexpr int64_t transform_work_ratio_within_cache = 1;
// transform_limit's guard against overflow takes them at 2 at most.
static_assert(transform_work_ratio <= 2 && transform_work_ratio_within_cache <= 2);
// Below this many open placements they are tested one by one without first
// being counted: a dilation that cheap is never the better choice.
constexpr int64_t open_count_floor = 8;

// Words of a packed lock row placement by placement, for a lock row of
// lock_words words.
constexpr int64_t window_row_words(int64_t lock_words) { return lock_words + window_spare_words; }

// The budget placement by placement before any placement is tested.
constexpr int64_t placement_budget(int64_t lock_rows, int64_t lock_words) {
  return budget_per_lock_word * lock_rows * window_row_words(lock_words);
}

// The same before the transform's limit `transform_at`.
constexpr int64_t placement_budget(int64_t lock_rows, int64_t lock_words, int64_t transform_at) {
  const int64_t budget = placement_budget(lock_rows, lock_words),
                share = transform_at / placements_limit_share;
  return budget < share ? budget : share;
}

// Words of a packed lock row and of a table entry a row offset at a time.
constexpr int64_t row_words(int64_t span_words, int64_t tooth_words) {
  return span_words + tooth_words + row_spare_words;
}

// The search by transform (search_by_transform.cc), apart from the rest: a
// transform of a grid of G points over b binary levels costs
// G (b + transform_point_levels) transform_level_cost / 16 word operations.
// A call costs one (the key's rows, the columns there and back, the rows
// back: about one transform's work for a key of half the lock's side), and
// the lock's own transform one more. Measured on one core, release build:
// a call takes 0.4 ns a point and level at 1500 x 1500 to 3000 x 3000
// (search_bench, by_transform), and the row search 0.21 to 0.30 ns a word
// operation of its bound where that bound is reached (forced from the first
// row offset, budget 0, on workload C at 300 and 500).
constexpr int64_t transform_level_cost = 25;
constexpr int64_t transform_point_levels = 4;
// Where a side of the grid passes this many points its transforms no longer
// work within the processor's cache, and each point and level costs twice
// as much: measured 0.37 to 0.54 ns for locks of 20 x 200000, 20 x 450000
// and 112500 x 20.
constexpr int64_t transform_cache_points = 32768;

// What one search costs, whatever the key. The placements' budget and the
// row search's work hand over to the transform once they pass its limit,
// transform_work_ratio times a call's cost (and, while the lock's transform
// is not made, at most as much again: transform_share_cost), and the transform then costs one call more; the
// key's packing reads each of its cells a few times. So the steps that the
// loops of one search take stay within this many times the transform's cost
// T with the lock's own (transform_cost(R, C, false)) and the lock's cells:
// 4 (T + R C); tests/search_work.h holds every search to it. Only with the
// transform forced off, or where it cannot be used, is the row search's own
// bound the limit.
constexpr int64_t steps_bound_factor = 4;
constexpr int64_t search_steps_bound(int64_t lock_cells, int64_t transform_with_lock) {
  return steps_bound_factor * (transform_with_lock + lock_cells);
}

// The row search looks at its limit after each pattern and run it lays over
// a lock row, and before each dilation, OR and test that would pass it; so it
// hands over at most this much past the limit, for a lock row of C cells, a
// key of h tooth rows and W words over the column offsets: what one lock row
// costs apart from those steps (its packing, its solid cells listed, the walk
// of the key rows and runs, the open placements counted and the table
// entries made past a pattern's share).
constexpr int64_t row_handover_overshoot(int64_t lock_cols, int64_t tooth_rows, int64_t span_words) {
  return 4 * lock_cols + 4 * tooth_rows * (span_words + 2) +
         table_entries * (span_words + lock_cols / 64 + 3);
}

// The search placement by placement looks at the limit before each row
// offset, and caps its budget there: it hands over at most one row offset's
// budget past it, for c column offsets and a key of h tooth rows of at most
// L words.
constexpr int64_t placements_handover_overshoot(int64_t lock_cols, int64_t column_offsets, int64_t tooth_rows,
                                                int64_t tooth_words) {
  return lock_cols + (column_offsets * tests_per_placement + tooth_rows) * (tooth_words + test_cost);
}

// Storage. The whole run holds at most storage_ratio times the storage of
// the lock's and the key's cells (cell_bytes a cell) plus storage_slack
// bytes where the transform is not used, and transform_storage_ratio times
// plus transform_storage_slack where it is (docs/performance.md gives the
// sum item by item).
constexpr int64_t cell_bytes = 4;
constexpr int64_t mebibyte = int64_t{1} << 20;
constexpr int64_t storage_ratio = 2;
constexpr int64_t storage_slack = 16 * mebibyte;
constexpr int64_t transform_storage_ratio = 12;
constexpr int64_t transform_storage_slack = 64 * mebibyte;
// The four orientations are searched at once, on four threads, each with
// storage of its own; an orientation in which the key is larger than the
// lock has no placement, and its search takes none.
constexpr int64_t searches_at_once = 4;
// Of the slack, what the run holds besides the cells and the searches: the
// program and its libraries, the console's buffers, the threads' stacks.
constexpr int64_t storage_held_apart = 4 * mebibyte;
// The texts of the turned keys, which the dialogue prints ahead while the
// searches run on threads, only where the three take at most this.
constexpr int64_t turned_text_storage = 4 * mebibyte;

// The most storage of a whole run whose cells take cells_storage bytes.
constexpr int64_t run_storage_bound(int64_t cells_storage, bool with_transform) {
  return with_transform ? transform_storage_ratio * cells_storage + transform_storage_slack
                        : storage_ratio * cells_storage + storage_slack;
}

// The storage one orientation's search may take, its key's masks, patterns
// and runs included, but not the transform's, for a lock and a key whose
// cells take lock_storage and key_storage bytes, with `searches` of the
// four orientations (1 to searches_at_once) holding a placement: what the
// bound without the transform leaves past the cells, a turned copy of the
// key and the turned keys' texts (which the dialogue shows while the
// searches run) and what is held apart, shared by those searches.
constexpr int64_t search_storage_budget(int64_t lock_storage, int64_t key_storage, int64_t searches) {
  return (run_storage_bound(lock_storage + key_storage, false) - lock_storage - 2 * key_storage -
          storage_held_apart - turned_text_storage) /
         searches;
}
