// The discrete Fourier transform of a real grid, forward and inverse, in
// double precision, on grid sizes whose prime factors are 2, 3 and 5: what
// the search by transform correlates the lock's solid cells with the key's
// teeth through.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/storage.h"

// The transform of one length, n = 2^a 3^b 5^c: its radix steps and their
// twiddles, made once.
struct FourierPlan {
  int64_t length = 0;
  // Whether the processor here has registers of four doubles (AVX), asked
  // when the plan is made: the butterflies run four values at a time.
  bool wide = false;
  int step_count = 0;
  int radix[64] = {};
  // Per step, the offset of its twiddles in `twiddles` (real parts, then as
  // many imaginary parts).
  std::size_t twiddle_offset[64] = {};
  std::size_t twiddle_count = 0;
  Storage<double> twiddles;
};

// A grid of rows x cols real values and its spectrum of rows x half_cols
// complex values (half_cols = cols/2 + 1: the other half of each row follows
// from the values being real).
struct FourierGrid {
  int64_t rows = 0;
  int64_t cols = 0;
  int64_t half_cols = 0;
  int64_t block_cols = 0;   // of a block of the spectrum's columns, but the last
  FourierPlan row_plan;     // of length cols
  FourierPlan column_plan;  // of length rows
};

// The least n >= count, count >= 1, whose prime factors are 2, 3 and 5.
int64_t fourier_size(int64_t count);

// The plans for a grid of rows x cols, both of fourier_size; nothing when
// their storage cannot be had.
std::optional<FourierGrid> make_fourier_grid(int64_t rows, int64_t cols);

// Rows first .. first + count - 1 of a spectrum (all of it: 0 and rows),
// kept a block of block_cols columns at a time (the last may be narrower):
// each block's real parts row by row, then its imaginary parts, so that a
// column transform reads each block as it lies.
struct SpectrumRows {
  double* values;
  int64_t first;
  int64_t count;
};

inline SpectrumRows whole_spectrum(const FourierGrid& grid, double* values) { return {values, 0, grid.rows}; }

// Doubles left free after the real and the imaginary parts of a block and
// of a scratch buffer, so that parts whose sizes are powers of 2 do not lie
// a power of 2 apart, where the processor's caches would hold them in the
// same few places.
constexpr std::size_t spectrum_pad = 24;

// Doubles of `count` rows of a spectrum.
inline std::size_t spectrum_doubles(const FourierGrid& grid, int64_t count) {
  const std::size_t blocks =
      static_cast<std::size_t>((grid.half_cols + grid.block_cols - 1) / grid.block_cols);
  return static_cast<std::size_t>(count) * static_cast<std::size_t>(grid.half_cols) * 2 +
         blocks * 2 * spectrum_pad;
}

// Where the real and the imaginary part of spectrum value [row][col] lie.
struct SpectrumIndex {
  std::size_t real, imaginary;
};

inline SpectrumIndex spectrum_index(const FourierGrid& grid, const SpectrumRows& rows, int64_t row,
                                    int64_t col) {
  const int64_t block = col / grid.block_cols, first = block * grid.block_cols;
  const int64_t width = grid.half_cols - first < grid.block_cols ? grid.half_cols - first : grid.block_cols;
  const std::size_t start = static_cast<std::size_t>(block) *
                            (2 * static_cast<std::size_t>(rows.count * grid.block_cols) + 2 * spectrum_pad);
  const std::size_t real = start + static_cast<std::size_t>((row - rows.first) * width + col - first);
  return {real, real + static_cast<std::size_t>(rows.count * width) + spectrum_pad};
}

// Working storage of one transform at a time: blocks of rows and of columns.
struct FourierScratch {
  std::size_t row_pairs = 0;  // pairs of rows in a block of rows
  Storage<double> buffers;
  double* parts[4] = {};  // real and imaginary parts, twice over, of a block of rows or of columns
};

// Nothing when the storage cannot be had. The same for a grid of rows x
// cols (both of fourier_size) whose plans are not made yet.
std::optional<FourierScratch> make_fourier_scratch(const FourierGrid& grid);
std::optional<FourierScratch> make_fourier_scratch(int64_t rows, int64_t cols);
// Doubles of the scratch of a grid of rows x cols (both of fourier_size):
// four parts, each of a block of rows or of columns, whichever is the more.
std::size_t fourier_scratch_doubles(int64_t rows, int64_t cols);

// Where a block of grid rows goes: cell c of the block's row t at
// (t even ? even : odd)[c * stride + t / 2], as the row transform takes
// them, two rows at a time.
struct RowPlaces {
  double* even;
  double* odd;
  std::size_t stride;
};

inline double& cell_place(const RowPlaces& places, int64_t t, int64_t c) {
  // One pointer, then the index: GCC 12's undefined-behaviour sanitizer
  // miscompiles an index into a choice of two pointers.
  double* row = t % 2 == 0 ? places.even : places.odd;
  return row[static_cast<std::size_t>(c) * places.stride + static_cast<std::size_t>(t / 2)];
}

// Writes rows first .. first + count - 1 of a real grid into `places`,
// zero-filled before the call, so that only values other than 0 need be
// written.
using RowSource = void (*)(const void* source, int64_t first, int64_t count, const RowPlaces& places);

// Takes a real grid row by row: rows 0 .. filled_rows - 1 from `source`, 0
// below, and writes the transform of each row into `to` (from row 0, of at
// least filled_rows rows), zero-filled beforehand; forward_columns then
// transforms each column of a whole spectrum. The two give the grid's
// spectrum: value [u][v] is the sum over cells [r][c] of
// cell * e^(-2 pi i (u r / rows + v c / cols)).
//
// Given `blocks`, each takes the blocks of rows or of columns that no other
// taker of the same `blocks` took, so that several threads, each with a
// scratch of its own, make one transform together; it counts each block
// done once written, and the transform is whole once `done` reaches
// forward_row_blocks, or column_block_count, with every taker's writes
// seen by the thread that reads `done` so (acquire).
struct SharedBlocks {
  std::atomic<int64_t> next{0};
  std::atomic<int64_t> done{0};
};
void forward_rows(const FourierGrid& grid, RowSource fill, const void* source, int64_t filled_rows,
                  const SpectrumRows& to, FourierScratch& scratch, SharedBlocks* blocks = nullptr);
void forward_columns(const FourierGrid& grid, const SpectrumRows& whole, FourierScratch& scratch,
                     SharedBlocks* blocks = nullptr);
int64_t forward_row_blocks(const FourierScratch& scratch, int64_t filled_rows);
int64_t column_block_count(const FourierGrid& grid);

// The correlation by columns: each column of `from`, a grid's rows 0 ..
// from_rows - 1 transformed by forward_rows (the grid is 0 below), is
// transformed, conjugated and multiplied by the one of `other` (a whole
// spectrum), and transformed back; rows to.first .. to.first + to.count - 1
// of that (those below the grid's last row left out) go to `to`, which may
// be `from` with another first row. inverse_rows then gives the circular
// correlation of the two grids: value [d][r] is rows x cols times the sum
// over cells [i][j] of grid[i][j] * other_grid[(d + i) mod rows][(r + j) mod cols].
// As a convolution, not conjugated: value [d][r] is rows x cols times the
// sum over cells [i][j] of grid[i][j] * other_grid[(d - i) mod rows][(r - j) mod cols].
// `from` is only read where `to` lies elsewhere.
enum class Product { correlation, convolution };
void correlate_columns(const FourierGrid& grid, const SpectrumRows& from, int64_t from_rows,
                       const SpectrumRows& other, const SpectrumRows& to, FourierScratch& scratch,
                       Product product = Product::correlation);

// Both products of one grid's columns with `other` at once: each column of
// `from` transformed once, then the correlation's into `correlation` and
// the convolution's into `convolution`, as correlate_columns gives each
// (either left out where it is null).
// Either may lie in `from`'s storage only as `from` itself, the same rows
// from row 0: each block is read whole before it is written. `third` holds
// both_products_doubles more to work in. Given `blocks`, takers share the
// column blocks as forward_columns's do.
std::size_t both_products_doubles(const FourierGrid& grid);
void correlate_columns_both(const FourierGrid& grid, const SpectrumRows& from, int64_t from_rows,
                            const SpectrumRows& other, const SpectrumRows* correlation,
                            const SpectrumRows* convolution, FourierScratch& scratch, double* third,
                            SharedBlocks* blocks = nullptr);

// The inverse: inverse_columns on a whole spectrum, then inverse_rows gives
// grid rows first .. end - 1 (all held in `spectrum`) in order to `take`, as
// rows x cols times the values, until it says to stop (true). Row values
// lie at values[c * stride], c < cols. The spectrum is overwritten.
using RowTaker = bool (*)(void* taker, int64_t row, const double* values, std::size_t stride);
void inverse_columns(const FourierGrid& grid, const SpectrumRows& whole, FourierScratch& scratch);
void inverse_rows(const FourierGrid& grid, const SpectrumRows& spectrum, int64_t first, int64_t end,
                  RowTaker take, void* taker, FourierScratch& scratch);
