// What the files of the search a row offset at a time share: its state
// (the ring of masks, the packed lock row, the windows, the dilations kept),
// and the steps one file takes for another. Only those files include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/matrix.h"
#include "core/search/key_masks.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "text/storage.h"

// A run of equal key rows laid as one window (see add_to_windows): key rows
// first_row, first_row + stride, ... , length of them.
struct RowRun {
  std::size_t pattern = 0;  // into Patterns::list
  int64_t first_row = 0;
  int64_t length = 0;
  int64_t stride = 1;
  std::size_t first_window = 0;  // into RowSearch::windows: one for each lock row mod stride
};

// The window of a run over the lock rows of one class mod its stride.
struct RowWindow {
  // Into RowSearch::window_words, span_words words a lock row: the block
  // being filled, the block before it as suffix ORs, and the prefix OR.
  std::size_t block_at = 0, previous_at = 0, prefix_at = 0;
  std::size_t flags_at = 0;  // into RowSearch::window_flags: per place of the block
  // The first and last places in the block, and in the block before, whose
  // lock rows have a solid cell, or -1: the rows around them are empty, and
  // neither stored nor ORed.
  int64_t block_first_solid = -1, block_last_solid = -1;
  int64_t previous_first_solid = -1, previous_last_solid = -1;
};

// The search from row offset `start` on. Lock row j is packed once, from the
// key's first tooth column on; each open row offset d keeps in a ring the
// mask of its column offsets that clash, complete once lock row d + (last
// tooth row) is in.
struct RowSearch {
  const Teeth* teeth = nullptr;
  const Patterns* patterns = nullptr;
  RowMethod forced = RowMethod::chosen;
  // The runs laid as windows, and per member whether it is in one of them;
  // none when their storage cannot be had.
  std::size_t run_count = 0;
  std::size_t laid_count = 0;  // with windows, the key rows laid one by one
  Storage<RowRun> row_runs;
  Storage<RowWindow> windows;
  Storage<uint64_t> window_words;
  Storage<uint8_t> window_flags;  // per place of a block: whether its lock row has a solid cell
  // With windows, the key rows laid one by one, grouped by pattern as the
  // members are, and each pattern's range of them.
  Storage<int32_t> laid_rows;
  Storage<std::size_t> laid_first, laid_end;
  int64_t start = 0;
  int64_t last_down = 0;
  // What is left of the search's storage budget: each storage it takes comes
  // out of it, and what it can do without is taken only where it fits.
  int64_t storage_left = 0;
  int64_t span_words = 0;  // words over the column offsets
  int64_t row_words = 0;   // words of a packed lock row and a table entry
  int64_t row_bits = 0;    // lock cells under some tooth at some column offset
  std::size_t ring_rows = 0;
  Storage<uint64_t> ring;        // ring_rows x span_words; set bits: offsets that clash
  Storage<uint8_t> open;         // per ring row: whether some offset is still open
  Storage<uint32_t> live_slots;  // the open ring rows that one pattern meets
  Storage<uint64_t> solid, dilated, runs, spare_run, table;
  Storage<int32_t> solid_cells;    // the set bits of solid, where they fit
  std::size_t solid_capacity = 0;  // of solid_cells
  bool solid_listed = false;       // whether solid_cells holds this lock row's
  // Per byte of a pattern, the place of its entry's byte in the table, in
  // bytes: for every pattern, made once, where it fits; else for one
  // pattern at a time, as it is dilated.
  Storage<std::size_t> byte_places;
  bool every_byte_placed = false;
  int64_t solid_count = 0;
  // Equal lock rows one after another share one version: what was made for
  // one serves the next.
  Storage<uint64_t> previous_solid;
  int64_t row_version = 0;
  int64_t entries_version = -1;          // the version some table entries were made for
  int64_t entry_version[table_entries];  // per entry, the version it was made for
  // Per entry, its place in the table: only the entries that the key's
  // bytes of teeth can ask for are stored.
  uint16_t entry_slot[table_entries];
  // The entries that have a place, in the order they are made.
  uint8_t placed_entries[table_entries];
  std::size_t placed_count = 0;
  // Per pattern, its last dilation and the version it was made for; none
  // when the storage cannot be had.
  Storage<uint64_t> kept;
  Storage<int64_t> kept_version;
  // Word operations so far, as the cost formulas count them, and the trips
  // of the loops that spent them.
  int64_t work = 0;
  int64_t steps = 0;
  // Once the work passes this, the search stops where it is and hands on
  // the first row offset not complete; stopped before a step that would
  // pass it, that step's work.
  int64_t limit = INT64_MAX;
  bool stopped = false;
  int64_t step_not_taken = 0;
};

// Whether the search stops before a step of `cost` word operations: when it
// would take the work past the limit.
inline bool stops_before(RowSearch& search, int64_t cost) {
  if (cost <= search.limit - search.work) return false;
  search.stopped = true;
  search.step_not_taken = cost;
  return true;
}

// Whether the search stops after a step: when the work has passed the limit.
inline bool stops_after(RowSearch& search) {
  search.stopped = search.work > search.limit;
  return search.stopped;
}

inline bool any_open(const uint64_t* clash, int64_t words) {
  uint64_t free = 0;
  for (int64_t w = 0; w < words; ++w) free |= ~clash[w];
  return free != 0;
}

// Storage of `count` values that the search cannot do without, out of the
// budget.
template <typename T>
Storage<T> take_needed(RowSearch& search, std::size_t count) {
  search.storage_left -= static_cast<int64_t>(count * sizeof(T));
  return zeroed_storage<T>(count);
}

// Storage of `count` values that the search can do without: only where it
// fits what is left of the budget.
template <typename T>
Storage<T> take_if_room(RowSearch& search, std::size_t count) {
  const int64_t bytes = static_cast<int64_t>(count * sizeof(T));
  if (count == 0 || bytes > search.storage_left) return nullptr;
  Storage<T> storage = zeroed_storage<T>(count);
  if (storage) search.storage_left -= bytes;
  return storage;
}

inline uint64_t* clash_row(RowSearch& search, std::size_t slot) {
  return &search.ring[slot * static_cast<std::size_t>(search.span_words)];
}

// What each way of dilating the lock row by the pattern costs.
struct DilationCosts {
  int64_t by_cells, by_table, by_runs;
};

inline DilationCosts dilation_costs(const RowSearch& search, const Pattern& pattern) {
  const int64_t share = table_share(search.row_words, search.patterns->count);
  return {
      .by_cells = search.solid_count * (pattern.end_reversed - pattern.first_reversed + 2 + call_cost),
      .by_table = !search.table ? INT64_MAX
                                : static_cast<int64_t>(pattern.byte_count) * search.span_words +
                                      (search.entries_version == search.row_version ? 0 : share),
      .by_runs = !search.patterns->run_start ? INT64_MAX : pattern.run_steps * (search.row_words + call_cost),
  };
}

// The dilation of least cost; on a tie, by cells, then by the table.
inline RowMethod cheapest_dilation(const DilationCosts& costs) {
  if (costs.by_cells <= costs.by_table && costs.by_cells <= costs.by_runs) return RowMethod::each_solid_cell;
  return costs.by_table <= costs.by_runs ? RowMethod::byte_table : RowMethod::runs_of_teeth;
}

// The most that dilating the lock row by the pattern the given way can cost,
// as the dilations count it (the whole table when this lock row has none of
// its entries yet); looked at before the dilation is made.
inline int64_t dilation_bound(const RowSearch& search, const Pattern& pattern, RowMethod method) {
  const int64_t fill = search.span_words;
  if (method == RowMethod::each_solid_cell)
    return fill + search.solid_count * (pattern.end_reversed - pattern.first_reversed + 2 + call_cost);
  if (method == RowMethod::byte_table && search.table)
    return fill + static_cast<int64_t>(pattern.byte_count) * (search.span_words + 1) +
           (search.entries_version == search.row_version ? 0 : table_entries * search.row_words);
  return fill + pattern.run_steps * (2 * search.row_words + search.span_words + call_cost);
}

// The dilations (row_offset_dilations.cc).

// ORs the lock row dilated by the pattern into `into`: bit r set when some
// tooth of the pattern at column offset r lies over a solid cell. The byte
// table, when it cannot be had, gives way to the runs of teeth.
void dilate(RowSearch& search, const Pattern& pattern, RowMethod method, uint64_t* into);

// Tests the pattern at each column offset still open of the live row
// offsets, one by one: a row offset's tests once counted, and not when they
// would pass the limit.
void test_open_placements(RowSearch& search, const Pattern& pattern, std::size_t live);

// The lock row dilated by pattern `index` the given way: the one kept for it when
// the lock row is the one it was made for, else made anew (and kept, where
// there is room).
const uint64_t* dilation_of(RowSearch& search, std::size_t index, const Pattern& pattern, RowMethod method);

// The ring of masks (row_offset_ring.cc).

// Lock row j against every pattern, for the open row offsets it lies under,
// until the work passes the limit.
void add_lock_row(RowSearch& search, int64_t j);

// The windows (row_offset_windows.cc).

// Lock row j into the window of each run. This is van Herk and Gil-Werman's
// running maximum (over a window of n values, by blocks of n: each window is
// the suffix of one block and the prefix of the next), with an OR for a
// maximum and a lock row's dilation for a value: a run of n equal key rows
// from key row k, s apart, lies at row offset d on lock rows d + k,
// d + k + s, ... d + k + (n - 1) s, and the OR of its dilations over them is
// what the run adds to row offset d, in about 3 words' worth a word of the
// mask whatever n is. The lock rows of each class mod s make a window of
// their own. Example, n = 3, s = 1, blocks of lock rows 0-2 and 3-5: the
// window of rows 2-4 is the suffix OR of row 2 with the prefix OR of rows 3-4.
void add_to_windows(RowSearch& search, int64_t j);

// The runs of equal key rows to lay as windows, with their storage; none
// when it cannot be had.
void plan_windows(RowSearch& search, RowRuns runs);
