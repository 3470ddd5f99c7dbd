// The search by transform: the teeth over solid cells at every placement at
// once, as one circular correlation of the key's teeth (1 where a key cell is
// 1) with the lock's solid cells (1 where a lock cell is not 0), through the
// Fourier transform (fourier.h); a placement fits where the count is 0.
//
// The grid is the lock's size, each side rounded up to fourier_size: at a
// placement (down <= R - h, right <= C - w) the key lies inside the lock,
// so no index wraps and the key needs no padding of its own. So one
// transform of the lock, kept in SharedLock, serves every key and all four
// orientations. The key's teeth are transformed along their rows once for
// each pair of orientations 180 degrees apart, in the first of the pair,
// and kept in SharedLock for the key that made them: the first correlates,
// the second convolves with them (the key turned by 180 degrees is the
// first read backwards), its count at a placement h - 1 rows and w - 1
// columns on. Each call transforms the key's columns, multiplies by the
// lock's, transforms back, and takes the row offsets from `start` on, in
// order, until one holds a fit; rows of the grid below the key are 0 and not
// transformed. A grid with a side past transform_cache_points whose scratch
// would pass its spectrum (a lock of one row, or of a few columns and very
// tall) is folded instead (folded_transform.cc): the lock's cells laid end
// to end, R C of them, on a grid of two sides of about sqrt(R C) without a
// common factor, transformed whole.
//
// Cost, in word operations (search_cost.h), for a grid of G = Mr x Mc
// points over b = bit_width(Mr - 1) + bit_width(Mc - 1) binary levels: a
// call costs
//   G (b + transform_point_levels) transform_level_cost / 16,
// twice that where a side passes transform_cache_points, and the lock's
// transform, made once for the four orientations, as much again
// (transform_cost). Whatever the key, the start and the cells.
//
// Rounding. The values are N = Mr x Mc times the counts, which are whole;
// the first value below N / 2 at a valid placement is the fit. A computed
// transform through b binary levels differs from the exact one by at most
// e times the exact one's 2-norm, e = 8 u b, u = 2^-53 (Higham, Accuracy
// and Stability of Numerical Algorithms, 24.1: the radix-2 step's
// u + 4u(sqrt 2 + u) a level, with room for radices 3, 4 and 5 and for the
// twiddles made here, within 2u). With T teeth and S solid cells the two
// spectra's largest values are T and S and their 2-norms sqrt(N T) and
// sqrt(N S); the counts are at most min(T, S) and add up to T S. In
// counts, carried back through the inverse (which scales 2-norms by
// 1 / sqrt(N)), the product's error is at most e (sqrt(T) S + T sqrt(S))
// + sqrt(5) u T sqrt(S), the way back adds e sqrt(T S min(T, S)), and no
// value is off by more than the 2-norm of all the errors: one count moves
// by at most
//   e (sqrt(T) S + 2 T sqrt(S) + sqrt(T S min(T, S))) + O(e^2),
// which transform_rounding_bound doubles (for the halves of the real rows'
// spectra, and the e^2). When that can reach 1/4 the search says nothing
// and the caller searches another way. Examples: a lock of 3000 x 3000 with
// half its cells solid and a key of 1500 x 1500 with half its cells teeth:
// 5.1e-4 (measured: 2e-10 at most, the last bits of counts near 500,000;
// SearchByTransform.RoundingOnTheLargestGridsBuilt); the largest input,
// 2^31 cells, on a grid of 46656 x 46656: with all cells solid, keys of up
// to about 3,300,000 teeth; with half of them solid, up to about
// 10,000,000.
//
// Storage: the lock's spectrum, Mr x (Mc/2 + 1) complex values (8 bytes per
// grid point), kept in SharedLock, and for each pair of orientations the
// key's h rows of a spectrum, kept there too; each call as many rows of a
// spectrum as the row offsets searched (all of it on a folded grid, which
// holds the key's own unless only one pair of orientations fits: then the
// pair's rows, Mr at most, are kept as here, and only two calls follow),
// and its scratch (fourier.h: 32 bytes for each of
// the largest of 2^17, Mc and 8 Mr), released at the end of the call. With
// h + P = R + 1 <= Mr + 1 for P row offsets, a pair and its two calls take
// at most 2 Mr rows, 16 bytes a grid point. Folding keeps the scratch below
// the spectrum wherever a side passes transform_cache_points, so the lock's
// spectrum and four calls at once take at most about 40 bytes a grid point
// and a few MiB, within 10 times the cells' storage plus 48 MiB: what the
// bound with the transform leaves past the one without it
// (SearchByTransform.StorageOfFourCallsStaysWithinTheBound).
//
// Performance-critical, with transform/fourier.cc: benchmark before changing
// (release build):
//   cmake --build --preset release --target search_bench
//   build/search_bench --benchmark_filter=by_transform
#include "core/search/search_by_transform.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

#include "core/search/folded_transform.h"
#include "core/search/search_cost.h"
#include "core/search/transform_key_rows.h"
#include "text/storage.h"
#include "transform/fourier.h"

namespace {

void fill_solid(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const Matrix& lock = *static_cast<const Matrix*>(source);
  for (int64_t t = 0; t < count; ++t) {
    const int32_t* row = matrix_row(lock, static_cast<int32_t>(first + t));
    double* to = (t % 2 == 0 ? places.even : places.odd) + t / 2;
    for (int32_t c = 0; c < lock.cols; ++c)
      to[static_cast<std::size_t>(c) * places.stride] = row[c] != 0 ? 1 : 0;
  }
}

int64_t count_solid(const Matrix& lock) {
  int64_t solid = 0;
  for (int32_t r = 0; r < lock.rows; ++r) {
    const int32_t* row = matrix_row(lock, r);
    for (int32_t c = 0; c < lock.cols; ++c) solid += row[c] != 0;
  }
  return solid;
}

int64_t count_teeth(const Matrix& key) {
  int64_t teeth = 0;
  for (int32_t r = 0; r < key.rows; ++r) {
    const int32_t* row = matrix_row(key, r);
    for (int32_t c = 0; c < key.cols; ++c) teeth += row[c] == 1;
  }
  return teeth;
}

// Waits, giving way to other threads, until the lock's transform is past
// `state`.
void wait_past(const SharedLock& shared, int state) {
  while (shared.state.load(std::memory_order_acquire) == state) std::this_thread::yield();
}

// The blocks of the rows, then of the columns, of the lock's transform that
// no other search took, for a search that needs the transform while it is
// made, with its own scratch.
void help_make_lock_transform(SharedLock& shared, FourierScratch& scratch) {
  wait_past(shared, SharedLock::laying_out);
  if (shared.state.load(std::memory_order_acquire) == SharedLock::tried) return;
  const SpectrumRows whole = whole_spectrum(shared.grid, shared.spectrum.get());
  if (shared.state.load(std::memory_order_acquire) == SharedLock::rows)
    forward_rows(shared.grid, shared.fill, shared.source, shared.filled_rows, whole, scratch,
                 &shared.row_blocks);
  wait_past(shared, SharedLock::rows);
  if (shared.state.load(std::memory_order_acquire) == SharedLock::columns)
    forward_columns(shared.grid, whole, scratch, &shared.column_blocks);
}

// Lays out the lock's transform in `shared`, and takes blocks of it with
// whichever searches come to help, until every block is done.
bool make_lock_transform(const Matrix& lock, SharedLock& shared, FourierScratch& scratch) {
  const GridSides sides = transform_sides(lock.rows, lock.cols);
  std::optional<FourierGrid> grid = make_fourier_grid(sides.rows, sides.cols);
  if (!grid) return false;
  Storage<double> spectrum = dense_storage<double>(spectrum_doubles(*grid, grid->rows));
  if (!spectrum) return false;
  shared.grid = std::move(*grid);
  shared.spectrum = std::move(spectrum);
  const FourierGrid& laid = shared.grid;
  const SpectrumRows whole = whole_spectrum(laid, shared.spectrum.get());
  // On this search's stack, read by the others only while rows.
  const FoldedCells cells = {.matrix = &lock,
                             .turn = Orientation::as_entered,
                             .teeth = false,
                             .row_length = lock.cols,
                             .grid_rows = laid.rows,
                             .grid_cols = laid.cols};
  if (sides.folded) {
    shared.fill = fill_folded;
    shared.source = &cells;
    shared.filled_rows = std::min<int64_t>(laid.rows, int64_t{lock.rows} * lock.cols);
  } else {
    shared.fill = fill_solid;
    shared.source = &lock;
    shared.filled_rows = lock.rows;
  }
  shared.state.store(SharedLock::rows, std::memory_order_release);
  forward_rows(laid, shared.fill, shared.source, shared.filled_rows, whole, scratch, &shared.row_blocks);
  const int64_t row_blocks = forward_row_blocks(scratch, shared.filled_rows);
  while (shared.row_blocks.done.load(std::memory_order_acquire) < row_blocks) std::this_thread::yield();
  shared.state.store(SharedLock::columns, std::memory_order_release);
  forward_columns(laid, whole, scratch, &shared.column_blocks);
  const int64_t column_blocks = column_block_count(laid);
  while (shared.column_blocks.done.load(std::memory_order_acquire) < column_blocks) std::this_thread::yield();
  shared.solid_cells = count_solid(lock);
  return true;
}

// Makes the lock's transform in `shared`, with the search's scratch,
// unless some search did already; a search that comes while it is made
// helps make it, then waits for the rest. Whether it is there.
bool have_lock_transform(const Matrix& lock, SharedLock& shared, FourierScratch& scratch) {
  int expected = SharedLock::not_tried;
  if (!shared.state.compare_exchange_strong(expected, SharedLock::laying_out, std::memory_order_acquire)) {
    help_make_lock_transform(shared, scratch);
    while (shared.state.load(std::memory_order_acquire) != SharedLock::tried) std::this_thread::yield();
    return shared.made;
  }
  shared.made = make_lock_transform(lock, shared, scratch);
  shared.state.store(SharedLock::tried, std::memory_order_release);
  return shared.made;
}

// The first value below `below` in row offsets taken in order, at column
// offsets 0 .. last_right; the values of a convolution lie `shift_down`
// grid rows and `shift_right` grid columns past the placements they count.
struct FirstFit {
  int64_t last_right;
  double below;
  int64_t shift_down = 0, shift_right = 0;
  Placement found = {};
  int64_t rows_taken = 0;
};

bool take_row_offset(void* taker, int64_t row, const double* values, std::size_t stride) {
  FirstFit& fit = *static_cast<FirstFit*>(taker);
  ++fit.rows_taken;
  const double* at = values + static_cast<std::size_t>(fit.shift_right) * stride;
  for (int64_t right = 0; right <= fit.last_right; ++right)
    if (at[static_cast<std::size_t>(right) * stride] < fit.below) {
      fit.found = {.right = static_cast<int32_t>(right), .down = static_cast<int32_t>(row - fit.shift_down)};
      return true;
    }
  return false;
}

// A square root no smaller than that of x >= 0, by Newton's steps from
// above: keyfit takes nothing from the mathematics library.
double root_above(double x) {
  double root = std::max(1.0, x);
  for (;;) {
    const double next = 0.5 * (root + x / root);
    if (!(next < root)) break;
    root = next;
  }
  return root * (1 + 0x1p-40);
}

}  // namespace

double transform_rounding_bound(int64_t grid_rows, int64_t grid_cols, int64_t teeth, int64_t solid_cells) {
  const int levels = std::bit_width(static_cast<uint64_t>(grid_rows - 1)) +
                     std::bit_width(static_cast<uint64_t>(grid_cols - 1));
  const double e = 8 * 0x1p-53 * levels;
  const double t = static_cast<double>(teeth), s = static_cast<double>(solid_cells);
  const double bound = e * (root_above(t) * s + 2 * t * root_above(s) + root_above(t * s * std::min(t, s)));
  return 2 * bound;
}

bool lock_transform_made(SharedLock& shared) {
  return shared.state.load(std::memory_order_acquire) == SharedLock::tried && shared.made;
}

int64_t transform_cost(int64_t lock_rows, int64_t lock_cols, bool lock_made) {
  assert(lock_rows >= 1 && lock_cols >= 1);
  const GridSides sides = transform_sides(lock_rows, lock_cols);
  const int64_t rows = sides.rows, cols = sides.cols;
  const int64_t levels = std::bit_width(static_cast<uint64_t>(rows - 1)) +
                         std::bit_width(static_cast<uint64_t>(cols - 1)) + transform_point_levels;
  const int64_t beyond_cache = std::max(rows, cols) > transform_cache_points ? 2 : 1;
  return rows * cols * levels * transform_level_cost / 16 * beyond_cache * (lock_made ? 1 : 2);
}

// Measured on the corner pair at 500 to 1500 on a side, the transform's
// counted operations take 0.3 to 0.6 ns where the row search's take 0.6 to
// 1.0: so four searches each of the row search, each counting the lock's
// transform whole, came to twice the time of the transform's four calls.
// Past the cache's reach, the transform's passes through memory cost more
// than its count (the wide lattice of 20 x 200000, handed over at a share,
// took 1.4 times as long): there the lock's is counted whole.
int64_t transform_share_cost(int64_t lock_rows, int64_t lock_cols, bool lock_made, int64_t orientations) {
  const int64_t call = transform_cost(lock_rows, lock_cols, true);
  if (lock_made) return call;
  const GridSides sides = transform_sides(lock_rows, lock_cols);
  const bool within_cache = std::max(sides.rows, sides.cols) <= transform_cache_points;
  return call + (within_cache ? call / std::max<int64_t>(1, orientations) : call);
}

int64_t transform_ratio_for(int64_t lock_rows, int64_t lock_cols) {
  const GridSides sides = transform_sides(lock_rows, lock_cols);
  return std::max(sides.rows, sides.cols) <= transform_cache_points ? transform_work_ratio_within_cache
                                                                    : transform_work_ratio;
}

int64_t fitting_orientations(const Matrix& lock, const Matrix& key) {
  const bool entered = key.rows <= lock.rows && key.cols <= lock.cols;
  const bool across = key.cols <= lock.rows && key.rows <= lock.cols;
  return (entered ? 2 : 0) + (across ? 2 : 0);
}

namespace {

std::optional<Placement> search_within(const Matrix& lock, const Matrix& key, Orientation turn, int64_t start,
                                       SharedLock& shared, double bound_scale, int64_t& steps) {
  const int64_t last_down = int64_t{lock.rows} - turned_rows(key, turn);
  const int64_t last_right = int64_t{lock.cols} - turned_cols(key, turn);
  assert(last_down >= 0 && last_right >= 0 && start >= 0);
  const int64_t teeth = count_teeth(key);
  const int64_t key_cells = int64_t{key.rows} * key.cols;
  steps += key_cells;
  assert(teeth > 0);
  if (start > last_down) return Placement{};
  // The lock's cells, counted and filled in, when this search makes its
  // transform.
  if (!lock_transform_made(shared)) steps += 2 * int64_t{lock.rows} * lock.cols;
  // One scratch for the search, taken first: it makes the lock's transform
  // (or helps to), then the call.
  const GridSides sides = transform_sides(lock.rows, lock.cols);
  std::optional<FourierScratch> scratch = make_fourier_scratch(sides.rows, sides.cols);
  if (!scratch || !have_lock_transform(lock, shared, *scratch)) return std::nullopt;
  const FourierGrid& grid = shared.grid;
  // Refused once a count may move by 1/4: short of that, a fit (a count of
  // 0) and a clash (1 or more) each keep more than 1/4 from the threshold,
  // 1/2.
  if (bound_scale * transform_rounding_bound(grid.rows, grid.cols, teeth, shared.solid_cells) >= 0.25)
    return std::nullopt;
  if (sides.folded) return search_folded(lock, key, turn, start, shared, *scratch, steps);

  // The counts of the pair of orientations 180 degrees apart, made at once
  // for both; or, where those serve another key or were taken, this
  // search's own: the key's rows 0 .. h - 1 in (shared by the pair in the
  // same way), row offsets start .. last_down out. The second of the pair
  // convolves with the first's rows: its count at a placement lies h - 1
  // rows and w - 1 columns on, where the first's turned key covers the
  // same cells.
  const bool second = turn == Orientation::turned_180 || turn == Orientation::turned_270;
  const int64_t key_rows = turned_rows(key, turn);
  FirstFit fit = {.last_right = last_right,
                  .below = 0.5 * static_cast<double>(grid.rows) * static_cast<double>(grid.cols),
                  .shift_down = second ? key_rows - 1 : 0,
                  .shift_right = second ? int64_t{turned_cols(key, turn)} - 1 : 0};
  const int64_t offsets = last_down + 1 - start;
  TakenCounts counts = take_pair_counts(lock.rows, key, turn, shared, *scratch);
  if (!counts.values) {
    SharedLock::KeyRows own;
    const SharedLock::KeyRows* pair = have_key_rows(key, turn, 0, shared, own, *scratch);
    if (!pair) return std::nullopt;
    counts.doubles = spectrum_doubles(grid, offsets);
    counts.values = take_spectrum(shared, counts.doubles);
    if (!counts.values) return std::nullopt;
    counts.rows = {.values = counts.values.get(), .first = start + fit.shift_down, .count = offsets};
    const SpectrumRows teeth_rows = {.values = pair->spectrum.get(), .first = 0, .count = key_rows};
    correlate_columns(grid, teeth_rows, key_rows, whole_spectrum(grid, shared.spectrum.get()), counts.rows,
                      *scratch, second ? Product::convolution : Product::correlation);
  }
  inverse_rows(grid, counts.rows, start + fit.shift_down, start + fit.shift_down + offsets, take_row_offset,
               &fit, *scratch);
  give_back_spectrum(shared, std::move(counts.values), counts.doubles);
  steps += key_cells + fit.rows_taken * (last_right + 1);
  return fit.found;
}

}  // namespace

std::optional<Placement> search_by_transform(const Matrix& lock, const Matrix& key, Orientation turn,
                                             int64_t start, SharedLock& shared) {
  int64_t steps = 0;
  return search_by_transform_counted(lock, key, turn, start, shared, steps);
}

std::optional<Placement> search_by_transform_bound_scaled(const Matrix& lock, const Matrix& key,
                                                          Orientation turn, int64_t start, SharedLock& shared,
                                                          double bound_scale) {
  int64_t steps = 0;
  return search_within(lock, key, turn, start, shared, bound_scale, steps);
}

std::optional<Placement> search_by_transform_counted(const Matrix& lock, const Matrix& key, Orientation turn,
                                                     int64_t start, SharedLock& shared, int64_t& steps) {
  return search_within(lock, key, turn, start, shared, 1, steps);
}
