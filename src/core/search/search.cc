// The fit search, on bit masks: a lock row becomes a mask of its solid cells
// and a key row a mask of its teeth, so one AND tests 64 cells at once. This
// file chooses between the searches; each search's cost is at the top of its
// own file (search_by_placements.cc, search_by_row_offsets.cc,
// search_by_transform.cc; the steps of the second lie in the row_offset_*.cc
// files beside it), and the constants they are made of are those of
// search_cost.h, which a test checks the notes against.
//
// The rule: placement by placement first, where each test starts at the key
// row that blocked the last one, which blocks again in runs of solid; that is
// fast on most locks but unbounded against a lock built to move the blocking
// row, so once the tests pass their budget (a few row tests a placement on
// average, after a start, and never more than the search a row offset at a
// time would cost in all) the rest is searched a row offset at a time, whose
// cost is bounded whatever the lock. A key of so few distinct rows that the
// search a row offset at a time costs less, even with no row offset dropped
// early, than one row test a placement is searched that way from the start.
// Once the work of both passes what the search by transform would cost for
// the row offsets not yet searched, those are handed to it, whose cost
// depends on the lock's size alone. A search that cannot have its storage
// says so, and the rest is searched cell by cell (the transform's: the others
// go on).
//
// Performance-critical: benchmark before changing, and keep callgrind on
// workloads 1-3 within 2% (release build):
//   cmake --build --preset release --target keyfit search_bench plain_keyfit plain_check make_dialogue
//   build/search_bench
//   bench/workloads.py build
//   build/make_dialogue 1 | setsid valgrind --tool=callgrind build/keyfit > /dev/null   (and 2, 3)
#include "core/search/search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/search/bit_rows.h"
#include "core/search/key_masks.h"
#include "core/search/search_by_transform.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"

namespace {

LastOffsets last_offsets(const Matrix& lock, const Matrix& key, Orientation turn) {
  return {.down = int64_t{lock.rows} - turned_rows(key, turn),
          .right = int64_t{lock.cols} - turned_cols(key, turn)};
}

// Checked before any loop: with one range negative the other can run to 2^32.
bool has_placements(LastOffsets last) { return last.down >= 0 && last.right >= 0; }

// What the search a row offset at a time costs with no row offset dropped
// early: little for keys of few distinct rows, which share their
// dilations, and of long runs of equal rows.
int64_t row_offsets_cost(const Teeth& teeth, const Patterns& patterns, LastOffsets last, int32_t lock_rows,
                         RowRuns runs) {
  const int64_t span_words = static_cast<int64_t>(words_for(last.right + 1));
  const int64_t words = row_words(span_words, static_cast<int64_t>(teeth.words_per_row));
  int64_t dilations = 0;
  for (std::size_t index = 0; index < patterns.count; ++index)
    dilations += std::min(static_cast<int64_t>(patterns.list[index].byte_count) * span_words,
                          patterns.list[index].run_steps * (words + call_cost));
  // Each row offset takes every key row laid one by one, and every window.
  int64_t each_row_offset = 0;
  for (std::size_t m = 0; m < teeth.count; ++m) {
    const int64_t length = patterns.row_run_length[m];
    each_row_offset += laid_as_window(length, runs) ? window_update_cost * span_words
                                                    : length * (clash_update_cost * span_words + call_cost);
  }
  return dilations * lock_rows + (last.down + 1) * each_row_offset;
}

// The least the search placement by placement can cost: one row test a
// placement.
int64_t least_placements_cost(const Teeth& teeth, LastOffsets last) {
  int64_t cheapest_test = INT64_MAX;
  for (std::size_t i = 0; i < teeth.count; ++i)
    cheapest_test = std::min<int64_t>(cheapest_test, row_test_cost(teeth, i));
  return (last.down + 1) * (last.right + 1) * cheapest_test;
}

// What the search by transform would cost for the row offsets from `start`
// on: never chosen when forced off, at once when forced on.
int64_t transform_limit(const Matrix& lock, int64_t start, TransformUse use, SharedLock& shared) {
  if (use == TransformUse::never) return INT64_MAX;
  if (use == TransformUse::at_once) return 0;
  const int64_t cost = transform_cost(int64_t{lock.rows} - start, lock.cols, lock_transform_made(shared));
  return cost > INT64_MAX / transform_work_ratio ? INT64_MAX : cost * transform_work_ratio;
}

// Whether a search has said where the first fit is, or that there is none.
bool settled(const Searched& searched, LastOffsets last) {
  return searched.fit || searched.next_down > last.down;
}

}  // namespace

std::optional<Fit> search_by_cells(const Matrix& lock, const Matrix& key, Orientation turn, int64_t start) {
  const int32_t rows = turned_rows(key, turn);
  const int32_t cols = turned_cols(key, turn);
  const LastOffsets last = last_offsets(lock, key, turn);
  if (!has_placements(last)) return std::nullopt;
  // A key with cells is no larger than the lock here, so the offsets fit in
  // 32 bits; a key without cells fits at the first placement.
  for (int64_t down = start; down <= last.down; ++down)
    for (int64_t right = 0; right <= last.right; ++right) {
      bool fits = true;
      for (int32_t i = 0; fits && i < rows; ++i) {
        const int32_t* solid = matrix_row(lock, static_cast<int32_t>(down + i)) + right;
        for (int32_t j = 0; fits && j < cols; ++j) fits = turned_cell(key, turn, i, j) != 1 || solid[j] == 0;
      }
      if (fits) return Fit{.right = static_cast<int32_t>(right), .down = static_cast<int32_t>(down)};
    }
  return std::nullopt;
}

Placement search_with_choices(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared,
                              SearchChoices choices) {
  const LastOffsets last = last_offsets(lock, key, turn);
  if (!has_placements(last)) return {};

  // Whichever search cannot have its storage, the rest is searched cell by
  // cell from where it got to.
  int64_t start = 0;
  auto by_cells = [&] { return placement_of(search_by_cells(lock, key, turn, start)); };
  Teeth teeth;
  if (!pack_teeth(key, turn, teeth)) return by_cells();
  if (teeth.count == 0) return {.right = 0, .down = 0};
  // From here the key has a tooth, so both its sizes are at least 1 and both
  // last offsets lie below the lock's sizes.
  // Every storage below comes out of one budget for this orientation.
  int64_t storage_left = search_budget(lock, key) - teeth.storage;
  Patterns patterns;
  if (!find_patterns(teeth, patterns, storage_left)) return by_cells();
  storage_left -= patterns.storage;

  int64_t work = 0;
  // Placement by placement first, unless a row offset at a time costs less
  // even so; never for longer than a row offset at a time would take.
  const int64_t row_offsets_at_most = row_offsets_cost(teeth, patterns, last, lock.rows, choices.runs);
  if (choices.budget >= 0 || row_offsets_at_most >= least_placements_cost(teeth, last)) {
    const int64_t budget =
        choices.budget >= 0
            ? choices.budget
            : std::min(row_offsets_at_most,
                       placement_budget(lock.rows, static_cast<int64_t>(words_for(lock.cols))));
    const std::optional<Searched> by_placements = search_by_placements(lock, teeth, last, budget);
    if (!by_placements) return by_cells();
    if (settled(*by_placements, last)) return placement_of(by_placements->fit);
    start = by_placements->next_down;
    work = by_placements->work;
  }
  // The transform once the work passes its cost for the rest; else the
  // row-offset search until it does, then the transform. Where the transform
  // cannot search, the rest is searched a row offset at a time.
  const int64_t transform_at = transform_limit(lock, start, choices.transform, shared);
  if (work >= transform_at)
    if (const std::optional<Placement> transformed = search_by_transform(lock, key, turn, start, shared))
      return *transformed;
  const int64_t row_work = work >= transform_at        ? 0
                           : transform_at == INT64_MAX ? INT64_MAX
                                                       : transform_at - work;
  std::optional<Searched> by_row_offsets =
      search_by_row_offsets(lock, teeth, patterns, last, start, row_work, choices, storage_left);
  if (!by_row_offsets) return by_cells();
  if (settled(*by_row_offsets, last)) return placement_of(by_row_offsets->fit);
  start = by_row_offsets->next_down;
  if (const std::optional<Placement> transformed = search_by_transform(lock, key, turn, start, shared))
    return *transformed;
  by_row_offsets =
      search_by_row_offsets(lock, teeth, patterns, last, start, INT64_MAX, choices, storage_left);
  if (!by_row_offsets) return by_cells();
  return placement_of(by_row_offsets->fit);
}

Placement find_placement(const Matrix& lock, const Matrix& key) {
  SharedLock shared;
  return search_with_choices(lock, key, Orientation::as_entered, shared, {});
}

Placement find_turned_placement(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared) {
  return search_with_choices(lock, key, turn, shared, {});
}
