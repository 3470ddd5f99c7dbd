// The search placement by placement, within a budget: each placement is
// tested a key row at a time, starting at the key row that blocked the last,
// in the order that makes the first fit found the first of search.h.
//
// Cost, in word operations, for a lock of R rows and L words a row, and a
// key whose teeth span w columns, over N placements: at most
// 32 R (L + 1) + 2 N (w/64 + 9), the budget of search_cost.h (32 for each
// word of the packed lock rows, then two row tests of average cost a
// placement; a row test costs the words it reads and 8 more), and the
// packing of each lock row once, a word operation a cell, which the budget
// pays for as it goes. Before each row offset it also stops once the work
// passes the limit it is given (the handover to the transform).
//
// This is the plain search of a two-dimensional pattern (every placement,
// every tooth), except that:
// - a row test takes 64 cells at once: an AND of a row of teeth with the
//   lock row under it, shifted to the column offset;
// - it starts at the key row that blocked the placement before and goes round
//   from there. Over a run of solid cells one row blocks placement after
//   placement, so most placements cost one row test. Example: a key of rows
//   k0, k1, k2 where only k2 meets a solid column: the first placement tests
//   k0, k1, k2; the next ones test k2 alone until the column is passed;
// - a lock built to move the blocking row (see the adversaries in
//   tests/workloads.h) defeats that, so the work is counted, and once it
//   passes the budget of search_cost.h the search hands the row offset it is
//   at to the search a row offset at a time.
//
// Beside it, the search cell by cell (search_by_cells): every cell of the
// key at every placement, with no storage at all, for whichever search
// cannot have its own.
//
// Performance-critical: benchmark before changing, with the commands at the
// top of search.cc.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/search/bit_rows.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "text/storage.h"

namespace {

// The masks of the lock rows under the key at the current row offset, in a
// ring: lock row r sits in slot r % rows, so moving down packs one new row.
struct SolidWindow {
  std::size_t rows = 0;
  std::size_t words_per_row = 0;  // the lock row's words and the spare ones
  Storage<uint64_t> masks;
};

void pack_solid_row(const Matrix& lock, SolidWindow& window, int32_t lock_row) {
  pack_solid(matrix_row(lock, lock_row), 0, lock.cols,
             &window.masks[static_cast<std::size_t>(lock_row) % window.rows * window.words_per_row]);
}

}  // namespace

std::optional<Searched> search_by_placements(const Matrix& lock, const Teeth& teeth, LastOffsets last,
                                             int64_t budget, int64_t work_limit) {
  assert(teeth.count > 0 && last.down >= 0 && last.right >= 0);
  SolidWindow window;
  window.rows = static_cast<std::size_t>(teeth.key_rows[teeth.count - 1]) + 1;
  window.words_per_row =
      static_cast<std::size_t>(window_row_words(static_cast<int64_t>(words_for(lock.cols))));
  window.masks = zeroed_storage<uint64_t>(window.rows * window.words_per_row);
  if (!window.masks) return std::nullopt;
  const int32_t window_rows = static_cast<int32_t>(window.rows);
  for (int32_t r = 0; r + 1 < window_rows; ++r) pack_solid_row(lock, window, r);
  // Steps: a cell a packed lock cell, a word a word of a row test (as many
  // as it may read), and one a key row for the sum below.
  int64_t steps = int64_t{window_rows - 1} * lock.cols + static_cast<int64_t>(teeth.count);
  int64_t work = steps;
  // A budget of 0 tests no placement; any other pays for the packing as it
  // goes, and for the rows packed before the first placement.
  if (budget == 0) return Searched{.fit = std::nullopt, .next_down = 0, .work = work, .steps = steps};
  budget += steps;

  int64_t all_tests = 0;
  for (std::size_t i = 0; i < teeth.count; ++i) all_tests += row_test_cost(teeth, i);
  const int64_t per_placement = tests_per_placement * ((all_tests + static_cast<int64_t>(teeth.count) - 1) /
                                                       static_cast<int64_t>(teeth.count));
  std::size_t blocking = 0;
  for (int32_t down = 0; down <= last.down; ++down) {
    if (work > work_limit)
      return Searched{.fit = std::nullopt, .next_down = down, .work = work, .steps = steps};
    // So that the work passes the limit by one row offset's budget at most.
    budget = std::min(budget, work_limit);
    pack_solid_row(lock, window, down + window_rows - 1);
    work += lock.cols;
    budget += lock.cols;
    steps += lock.cols;
    const std::size_t top_slot = static_cast<std::size_t>(down) % window.rows;
    for (int64_t right = 0; right <= last.right; ++right) {
      if (work > budget)
        return Searched{.fit = std::nullopt, .next_down = down, .work = work, .steps = steps};
      budget += per_placement;
      const int64_t first_col = right + teeth.first_col;
      std::size_t i = blocking;
      std::size_t tested = 0;
      for (; tested < teeth.count; ++tested) {
        std::size_t slot = top_slot + static_cast<std::size_t>(teeth.key_rows[i]);
        if (slot >= window.rows) slot -= window.rows;
        // The words the test read: up to the first that clashes.
        const uint32_t clash =
            first_clash(&window.masks[slot * window.words_per_row], &teeth.masks[i * teeth.words_per_row],
                        teeth.first_word[i], teeth.end_word[i], first_col);
        const int64_t read = int64_t{clash} - teeth.first_word[i] + (clash != teeth.end_word[i]);
        work += read + test_cost;
        steps += read;
        if (clash != teeth.end_word[i]) break;
        i = i + 1 == teeth.count ? 0 : i + 1;
      }
      if (tested == teeth.count)
        return Searched{
            .fit = Fit{.right = static_cast<int32_t>(right), .down = down}, .work = work, .steps = steps};
      blocking = i;
    }
  }
  return Searched{.fit = std::nullopt, .next_down = last.down + 1, .work = work, .steps = steps};
}

std::optional<Fit> search_by_cells(const Matrix& lock, const Matrix& key, Orientation turn, int64_t start) {
  const int32_t rows = turned_rows(key, turn);
  const int32_t cols = turned_cols(key, turn);
  const LastOffsets last = {.down = int64_t{lock.rows} - rows, .right = int64_t{lock.cols} - cols};
  if (last.down < 0 || last.right < 0) return std::nullopt;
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
