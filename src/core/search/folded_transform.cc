// The search by transform on a folded grid. A lock whose grid has a side
// past transform_cache_points, and whose transform's scratch (fourier.h)
// would pass its spectrum (a grid of a few rows or columns), has its cells
// laid end to end, row after row (cell [r][c] at r C + c), as one sequence
// of L = R C, and the key's cells the same way with the lock's row length.
// At a placement the key lies inside the lock, so the index of a key cell
// plus that of the placement never passes L - 1: the circular correlation of
// the two sequences, of any length N >= L, holds the grid's value at
// placement [d][r] at index d C + r, and those indices run in the order of
// the placements (topmost, then leftmost). With N = Mr x Mc, Mr and Mc
// without a common factor, index j is cell [j mod Mr][j mod Mc] of a grid of
// Mr x Mc, and the sequence's correlation is that grid's, since the
// remainders add as the indices do: a grid of about sqrt(L) a side, whose
// scratch and passes stay within the processor's cache.
#include "core/search/folded_transform.h"

#include <algorithm>
#include <cstddef>

#include "core/search/search_by_transform.h"
#include "core/search/search_cost.h"
#include "core/search/transform_key_rows.h"
#include "text/storage.h"

namespace {

// The least n >= count whose prime factors are among those in `primes`
// (a set of 2, 3, 5 as bits 1, 2, 4), or 0 when it passes `cap`.
int64_t least_with(int64_t count, int primes, int64_t cap) {
  int64_t best = 0;
  for (int64_t five = 1; five <= cap; five *= 5) {
    for (int64_t three = five; three <= cap; three *= 3) {
      int64_t n = three;
      while (n < count && (primes & 1) != 0) n *= 2;
      if (n >= count && n <= cap && (best == 0 || n < best)) best = n;
      if ((primes & 2) == 0) break;
    }
    if ((primes & 4) == 0) break;
  }
  return best;
}

}  // namespace

GridSides transform_sides(int64_t lock_rows, int64_t lock_cols) {
  const int64_t rows = fourier_size(lock_rows), cols = fourier_size(lock_cols);
  // Folded where a side is past the cache's reach and the scratch of a
  // transform would pass the grid's own spectrum.
  const int64_t spectrum = rows * (cols / 2 + 1) * 2;
  if (std::max(rows, cols) <= transform_cache_points ||
      static_cast<int64_t>(fourier_scratch_doubles(rows, cols)) <= spectrum)
    return {rows, cols, false};
  const int64_t length = lock_rows * lock_cols;
  int64_t root = 1;
  while (root * root < length) ++root;
  const int64_t cap = std::max<int64_t>(64, 4 * root);
  GridSides best = {rows, cols, false};
  int64_t best_points = INT64_MAX;
  // The rows take some of the primes 2, 3 and 5, the columns the others.
  for (int row_primes = 1; row_primes < 7; ++row_primes)
    for (int64_t two = 1; two <= cap; two *= 2) {
      for (int64_t three = two; three <= cap; three *= 3) {
        for (int64_t n1 = three; n1 <= cap; n1 *= 5) {
          const int64_t n2 = least_with((length + n1 - 1) / n1, 7 & ~row_primes, cap);
          if (n2 != 0 && n1 * n2 < best_points) {
            best = {n1, n2, true};
            best_points = n1 * n2;
          }
          if ((row_primes & 4) == 0) break;
        }
        if ((row_primes & 2) == 0) break;
      }
      if ((row_primes & 1) == 0) break;
    }
  return best;
}

namespace {

// Where turned cell [i][j] of `matrix` lies, as turned_cell reads it.
const int32_t* turned_place(const Matrix& matrix, Orientation turn, int32_t i, int32_t j) {
  switch (turn) {
    case Orientation::turned_90:
      return matrix_row(matrix, matrix.rows - 1 - j) + i;
    case Orientation::turned_180:
      return matrix_row(matrix, matrix.rows - 1 - i) + (matrix.cols - 1 - j);
    case Orientation::turned_270:
      return matrix_row(matrix, j) + (matrix.cols - 1 - i);
    default:
      return matrix_row(matrix, i) + j;
  }
}

// Runs read ahead of the one filled from: each lies Mr cells on, further
// than the processor looks ahead by itself.
constexpr int64_t prefetch_runs = 8;

// How the cells of a matrix are read through its turn: turned cell [i][j]
// through turned_place, [i][j + 1] `along` further.
struct TurnedReading {
  const Matrix* matrix;
  Orientation turn;
  bool teeth;  // the key's teeth (1), else the lock's solid cells (not 0)
  int64_t row_length, width, grid_cols, along;
  // Turned rows as wide as the lock's that lie along the stored rows (the
  // lock, or a key as wide as it as entered or turned 180 degrees): the
  // cells laid end to end are the stored ones in order, forwards or
  // backwards, so a piece need not break where a row ends, however short
  // the rows.
  bool stored_order;
};

// The run of `count` indices from turned cell [r][c], into rows 0 .. count - 1
// of `places` from grid column col, in pieces that lie in one row of cells
// (or in stored order) and one grid row's columns without wrapping: along a
// piece, the cells read lie `along` apart and the places one column apart.
void fill_run(const TurnedReading& reading, int64_t count, int64_t r, int64_t c, int64_t col,
              const RowPlaces& places) {
  for (int64_t t = 0; t < count;) {
    const int64_t row_left = reading.stored_order ? count - t : reading.row_length - c;
    const int64_t piece = std::min({count - t, row_left, reading.grid_cols - col});
    const int64_t read = reading.stored_order ? piece : std::clamp<int64_t>(reading.width - c, 0, piece);
    if (read > 0) {
      const int32_t* cell =
          turned_place(*reading.matrix, reading.turn, static_cast<int32_t>(r), static_cast<int32_t>(c));
      // Written 1 or 0 without a branch: cells can alternate one by one.
      for (int64_t k = 0; k < read; ++k) {
        const int32_t value = cell[k * reading.along];
        cell_place(places, t + k, col + k) = reading.teeth ? value == 1 : value != 0;
      }
    }
    t += piece;
    c += piece;
    if (c == reading.row_length) {
      c = 0;
      ++r;
    } else if (c > reading.row_length) {  // a piece in stored order, over rows
      r += c / reading.row_length;
      c %= reading.row_length;
    }
    col += piece;
    if (col == reading.grid_cols) col = 0;
  }
}

}  // namespace

void fill_folded(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const FoldedCells& cells = *static_cast<const FoldedCells*>(source);
  const int64_t rows = turned_rows(*cells.matrix, cells.turn), width = turned_cols(*cells.matrix, cells.turn);
  const int64_t length = (rows - 1) * cells.row_length + width;
  // Grid rows first .. first + count - 1 hold the indices of the runs
  // q Mr + first .. q Mr + first + count - 1: each run read in order, so
  // the cells are read as they lie.
  const int64_t down = cells.grid_rows / cells.row_length, across = cells.grid_rows % cells.row_length;
  const int64_t turn_over = cells.grid_rows % cells.grid_cols;
  int64_t start_r = first / cells.row_length, start_c = first % cells.row_length;
  int64_t start_col = first % cells.grid_cols;
  const int64_t row_step = static_cast<int64_t>(stored_cols(*cells.matrix));
  const int64_t along = cells.turn == Orientation::as_entered   ? 1
                        : cells.turn == Orientation::turned_180 ? -1
                        : cells.turn == Orientation::turned_90  ? -row_step
                                                                : row_step;
  const TurnedReading reading = {.matrix = cells.matrix,
                                 .turn = cells.turn,
                                 .teeth = cells.teeth,
                                 .row_length = cells.row_length,
                                 .width = width,
                                 .grid_cols = cells.grid_cols,
                                 .along = along,
                                 .stored_order = width == cells.row_length && (along == 1 || along == -1)};
  for (int64_t from = first; from < length; from += cells.grid_rows) {
    const int64_t ahead = from + prefetch_runs * cells.grid_rows;
    if (ahead < length && ahead % cells.row_length < width)
      __builtin_prefetch(turned_place(*cells.matrix, cells.turn,
                                      static_cast<int32_t>(ahead / cells.row_length),
                                      static_cast<int32_t>(ahead % cells.row_length)));
    fill_run(reading, std::min(from + count, length) - from, start_r, start_c, start_col, places);
    // The next run starts Mr further on.
    start_r += down;
    start_c += across;
    if (start_c >= cells.row_length) {
      start_c -= cells.row_length;
      ++start_r;
    }
    start_col += turn_over;
    if (start_col >= cells.grid_cols) start_col -= cells.grid_cols;
  }
}

namespace {

// The first value below `below` among indices first_index .. last_index of
// a folded grid's sequence that are placements (column offset at most
// last_right), taking every grid row; the value of index j lies at index
// j + shift (a convolution's, shift = the key's cells laid end to end, less
// one).
struct FirstFoldedFit {
  int64_t row_length, grid_rows, grid_cols;
  int64_t first_index, last_index, last_right;
  double below;
  int64_t shift = 0;
  int64_t found = INT64_MAX;
  int64_t steps = 0;
};

bool take_folded_row(void* taker, int64_t row, const double* values, std::size_t stride) {
  FirstFoldedFit& fit = *static_cast<FirstFoldedFit*>(taker);
  ++fit.steps;
  // The indices j whose values this grid row holds: j + shift = row mod Mr.
  int64_t j = row - fit.shift % fit.grid_rows;
  if (j < fit.first_index) j += (fit.first_index - j + fit.grid_rows - 1) / fit.grid_rows * fit.grid_rows;
  const int64_t end = std::min(fit.last_index + 1, fit.found);
  if (j >= end) return false;
  // j's column offset and its value's grid column, each moved on by Mr at
  // each step rather than divided out.
  const int64_t right_step = fit.grid_rows % fit.row_length, col_step = fit.grid_rows % fit.grid_cols;
  int64_t right = j % fit.row_length, col = (j + fit.shift) % fit.grid_cols;
  for (; j < end; j += fit.grid_rows) {
    ++fit.steps;
    if (right <= fit.last_right && values[static_cast<std::size_t>(col) * stride] < fit.below) {
      fit.found = j;
      break;
    }
    right += right_step;
    if (right >= fit.row_length) right -= fit.row_length;
    col += col_step;
    if (col >= fit.grid_cols) col -= fit.grid_cols;
  }
  return false;
}

}  // namespace

std::optional<Placement> search_folded(const Matrix& lock, const Matrix& key, Orientation turn, int64_t start,
                                       SharedLock& shared, FourierScratch& scratch, int64_t& steps) {
  const FourierGrid& grid = shared.grid;
  Storage<double> spectrum = dense_storage<double>(spectrum_doubles(grid, grid.rows));
  if (!spectrum) return std::nullopt;
  const int64_t key_rows = turned_rows(key, turn), key_cols = turned_cols(key, turn);
  const SpectrumRows whole = whole_spectrum(grid, spectrum.get());
  const SpectrumRows lock_spectrum = whole_spectrum(grid, shared.spectrum.get());
  const int64_t key_length = (key_rows - 1) * lock.cols + key_cols;
  // Where the key turned by 90 degrees does not fit, only the pair of
  // orientations 180 degrees apart that this one is of can be searched: its
  // rows are made once for the two (the turned key's cells are the other's
  // read backwards, so the second's count for index j lies at j + L - 1 for
  // a key of L cells laid end to end), within the storage of the four
  // searches at once that the other pair leaves.
  const bool paired = fitting_orientations(lock, key) == 2;
  const bool second = turn == Orientation::turned_180 || turn == Orientation::turned_270;
  SharedLock::KeyRows own;
  if (paired) {
    const SharedLock::KeyRows* pair = have_key_rows(key, turn, lock.cols, shared, own, scratch);
    if (!pair) return std::nullopt;
    correlate_columns(grid, {pair->spectrum.get(), 0, pair->rows}, pair->rows, lock_spectrum, whole, scratch,
                      second ? Product::convolution : Product::correlation);
  } else {
    const FoldedCells teeth = {.matrix = &key,
                               .turn = turn,
                               .teeth = true,
                               .row_length = lock.cols,
                               .grid_rows = grid.rows,
                               .grid_cols = grid.cols};
    const int64_t filled = std::min(grid.rows, key_length);
    forward_rows(grid, fill_folded, &teeth, filled, whole, scratch);
    correlate_columns(grid, whole, filled, lock_spectrum, whole, scratch);
  }
  FirstFoldedFit fit = {.row_length = lock.cols,
                        .grid_rows = grid.rows,
                        .grid_cols = grid.cols,
                        .first_index = start * lock.cols,
                        .last_index = (lock.rows - key_rows) * int64_t{lock.cols} + lock.cols - key_cols,
                        .last_right = lock.cols - key_cols,
                        .below = 0.5 * static_cast<double>(grid.rows) * static_cast<double>(grid.cols),
                        .shift = paired && second ? key_length - 1 : 0};
  inverse_rows(grid, whole, 0, std::min(grid.rows, fit.last_index + fit.shift + 1), take_folded_row, &fit,
               scratch);
  steps += key_length + fit.steps;
  if (fit.found == INT64_MAX) return Placement{};
  return Placement{.right = static_cast<int32_t>(fit.found % lock.cols),
                   .down = static_cast<int32_t>(fit.found / lock.cols)};
}
