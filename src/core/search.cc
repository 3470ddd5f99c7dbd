// The fit search, on bit masks: a lock row becomes a mask of its solid cells
// and a key row a mask of its teeth, so one AND tests 64 cells at once. This
// file chooses between the two searches and holds their cost; the searches
// are search_by_placements.cc and search_by_row_offsets.cc.
//
// Cost, in word operations, for a lock of R rows and L words a row, a key
// whose teeth span h rows and w columns, N placements over P row offsets and
// W words over the column offsets: at most 32 R (L + 1) + 2 N (w/64 + 5)
// placement by placement, then at most 256 R (W + w/64 + 3) + P h (w/8 + 3) W
// a row offset at a time; each lock row is packed once in each. Its
// constants are those of search_cost.h, and a test checks that they agree.
//
// Why: placement by placement, each test starts at the key row that blocked
// the last one, which blocks again in runs of solid; that is fast on most
// locks but unbounded against a lock built to move the blocking row, so once
// the tests pass their budget (a few row tests a placement on average, after
// a start) the rest is searched a row offset at a time. There the column
// offsets of row offset d that clash are the OR over tooth rows k of lock row
// d + k "dilated" by key row k (the lock row shifted by each of its teeth); a
// dilation costs at most w/8 W through a table of the lock row dilated by
// every 8-bit pattern of teeth, made at most once a lock row, and less for a
// lone tooth, few open offsets, few solid cells or long runs of teeth. Equal
// key rows share one dilation, so do equal lock rows one after another, and a
// row offset is dropped once none of its column offsets is open. A key of so
// few distinct rows that this search costs less, even with no row offset
// dropped, than one row test a placement is searched this way from the start.
//
// Performance-critical: benchmark before changing, and keep callgrind on
// workloads 1-3 within 2% (release build):
//   cmake --build --preset release --target keyfit search_bench plain_keyfit plain_check make_dialogue
//   build/search_bench
//   bench/workloads.py build
//   build/make_dialogue 1 | setsid valgrind --tool=callgrind build/keyfit > /dev/null   (and 2, 3)
#include "core/search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/bit_rows.h"
#include "core/key_masks.h"
#include "core/search_cost.h"
#include "core/search_parts.h"
#include "core/search_tuning.h"

namespace {

LastOffsets last_offsets(const Matrix& lock, const Matrix& key) {
  return {int64_t{lock.rows} - key.rows, int64_t{lock.cols} - key.cols};
}

// Checked before any loop: with one range negative the other can run to 2^32.
bool has_placements(LastOffsets last) { return last.down >= 0 && last.right >= 0; }

// Whether the search a row offset at a time, even with no row offset dropped
// early, costs less than the least the search placement by placement can
// cost, one row test a placement. So it is for keys of few distinct rows,
// which share their dilations.
bool row_offsets_first(const Teeth& teeth, const Patterns& p, LastOffsets last, int32_t lock_rows) {
  const int64_t span_words = static_cast<int64_t>(words_for(last.right + 1));
  const int64_t words = row_words(span_words, static_cast<int64_t>(teeth.words_per_row));
  int64_t dilations = 0;
  for (std::size_t g = 0; g < p.count; ++g)
    dilations += std::min(static_cast<int64_t>(p.list[g].byte_count) * span_words,
                          p.list[g].run_steps * (words + call_cost));
  const int64_t by_row_offsets = dilations * lock_rows + (last.down + 1) * static_cast<int64_t>(teeth.count) *
                                                             (clash_update_cost * span_words + call_cost);
  int64_t cheapest_test = INT64_MAX;
  for (std::size_t i = 0; i < teeth.count; ++i)
    cheapest_test = std::min<int64_t>(cheapest_test, row_test_cost(teeth, i));
  return by_row_offsets < (last.down + 1) * (last.right + 1) * cheapest_test;
}

bool fits_by_cells(const Matrix& lock, const Matrix& key, int32_t down, int32_t right) {
  for (int32_t k = 0; k < key.rows; ++k) {
    const int32_t* teeth = matrix_row(key, k);
    const int32_t* solid = matrix_row(lock, down + k) + right;
    for (int32_t l = 0; l < key.cols; ++l)
      if (teeth[l] == 1 && solid[l] != 0) return false;
  }
  return true;
}

}  // namespace

Placement find_placement_by_cells(const Matrix& lock, const Matrix& key) {
  const LastOffsets last = last_offsets(lock, key);
  if (!has_placements(last)) return {};
  // A key with cells is no larger than the lock here, so the offsets fit in
  // 32 bits; a key without cells fits at the first placement.
  for (int64_t down = 0; down <= last.down; ++down)
    for (int64_t right = 0; right <= last.right; ++right)
      if (fits_by_cells(lock, key, static_cast<int32_t>(down), static_cast<int32_t>(right)))
        return {static_cast<int32_t>(right), static_cast<int32_t>(down)};
  return {};
}

Placement find_turned_placement_by_cells(const Matrix& lock, const Matrix& key, Orientation turn) {
  const int64_t rows = turned_rows(key, turn);
  const int64_t cols = turned_cols(key, turn);
  const LastOffsets last = {.down = lock.rows - rows, .right = lock.cols - cols};
  if (!has_placements(last)) return {};
  for (int64_t down = 0; down <= last.down; ++down)
    for (int64_t right = 0; right <= last.right; ++right) {
      bool fits = true;
      for (int32_t i = 0; fits && i < rows; ++i)
        for (int32_t j = 0; fits && j < cols; ++j)
          fits = turned_cell(key, turn, i, j) != 1 ||
                 matrix_row(lock, static_cast<int32_t>(down + i))[right + j] == 0;
      if (fits) return {static_cast<int32_t>(right), static_cast<int32_t>(down)};
    }
  return {};
}

Placement find_placement(const Matrix& lock, const Matrix& key) {
  return find_placement_tuned(lock, key, {});
}

Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning) {
  const LastOffsets last = last_offsets(lock, key);
  if (!has_placements(last)) return {};

  Teeth teeth;
  if (!pack_teeth(key, teeth)) return find_placement_by_cells(lock, key);
  if (teeth.count == 0) return {0, 0};

  // From here the key has a tooth, so both its sizes are at least 1 and both
  // last offsets lie below the lock's sizes.
  Patterns patterns;
  if (!find_patterns(teeth, patterns)) return find_placement_by_cells(lock, key);
  int64_t start = 0;
  if (tuning.budget >= 0 || !row_offsets_first(teeth, patterns, last, lock.rows)) {
    const int64_t budget = tuning.budget >= 0
                               ? tuning.budget
                               : placement_budget(lock.rows, static_cast<int64_t>(words_for(lock.cols)));
    const Progress progress = search_by_placements(lock, teeth, last, budget);
    if (progress.done) return progress.placement;
    start = progress.next_down;
  }
  return search_by_row_offsets(lock, key, teeth, static_cast<Patterns&&>(patterns), last, start,
                               tuning.method);
}

Placement find_turned_placement(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock&) {
  if (turn == Orientation::as_entered) return find_placement(lock, key);
  std::optional<Matrix> turned = turn == Orientation::turned_90    ? rotate_90(key)
                                 : turn == Orientation::turned_180 ? rotate_180(key)
                                                                   : rotate_270(key);
  if (!turned) return find_turned_placement_by_cells(lock, key, turn);
  return find_placement(lock, *turned);
}
