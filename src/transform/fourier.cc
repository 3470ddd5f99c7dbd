// The transform of a real grid: each row by a complex transform of length
// cols (two real rows at once), then each column by one of length rows, a
// block of columns at a time as the spectrum keeps them (fourier.h).
//
// Two real rows x and y make one complex row z = x + i y; their transforms
// are X[k] = (Z[k] + conj Z[-k]) / 2 and Y[k] = (Z[k] - conj Z[-k]) / 2i,
// and only k <= cols / 2 is kept. Back, Z = X + i Y is made whole from the
// half (X[-k] = conj X[k]) and transformed back: x and y are its real and
// imaginary parts. A column transform reads its block where it lies and
// works between it and one spare block.
//
// Performance-critical: benchmark before changing (release build):
//   cmake --build --preset release --target search_bench
//   build/search_bench --benchmark_filter=by_transform
#include "transform/fourier.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "transform/fourier_steps.h"

namespace {

// A block of rows is this many pairs of rows, fewer where rows are so long
// that the block's buffers would pass block_doubles.
constexpr std::size_t largest_row_pairs = 8;
constexpr std::size_t block_doubles = std::size_t{1} << 17;
// Columns of a block of the spectrum.
constexpr int64_t largest_block_cols = 8;

// Block `block` of the spectrum's columns: its first column, its width, and
// its values, real parts then imaginary parts, each row after row.
struct ColumnBlock {
  int64_t first;
  std::size_t width;
  Parts values;
};

ColumnBlock column_block(const FourierGrid& grid, const SpectrumRows& rows, int64_t block) {
  const int64_t first = block * grid.block_cols;
  const std::size_t width = static_cast<std::size_t>(std::min(grid.block_cols, grid.half_cols - first));
  double* re = rows.values + spectrum_index(grid, rows, rows.first, first).real;
  return {first, width, {re, re + static_cast<std::size_t>(rows.count) * width + spectrum_pad}};
}

int64_t column_blocks(const FourierGrid& grid) {
  return (grid.half_cols + grid.block_cols - 1) / grid.block_cols;
}

Parts scratch_parts(FourierScratch& scratch, int pair) {
  return {scratch.parts[2 * pair], scratch.parts[2 * pair + 1]};
}

// Values first .. first + count - 1 of both parts.
void copy_values(Parts from, std::size_t from_first, Parts to, std::size_t to_first, std::size_t count) {
  std::memcpy(to.re + to_first, from.re + from_first, count * sizeof(double));
  std::memcpy(to.im + to_first, from.im + from_first, count * sizeof(double));
}

// Puts `result`, which lies in the block or in `spare` (either as it is or
// swapped), into the block.
void keep_in_block(const ColumnBlock& block, int64_t rows, Parts result, Parts spare) {
  if (result.re != spare.re && result.re != spare.im) return;
  copy_values(spare, 0, block.values, 0, static_cast<std::size_t>(rows) * block.width);
}

// Spare buffers of a column block's size.
Parts column_spare(FourierScratch& scratch) { return scratch_parts(scratch, 1); }

}  // namespace

int64_t fourier_size(int64_t count) {
  assert(count >= 1);
  int64_t best = INT64_MAX;
  // Every 2^a 3^b 5^c below twice count is tried: there is a power of 2.
  for (int64_t five = 1; five < 2 * count; five *= 5)
    for (int64_t three = five; three < 2 * count; three *= 3) {
      int64_t n = three;
      while (n < count) n *= 2;
      best = std::min(best, n);
    }
  return best;
}

std::optional<FourierGrid> make_fourier_grid(int64_t rows, int64_t cols) {
  FourierGrid grid;
  grid.rows = fourier_size(rows);
  grid.cols = fourier_size(cols);
  grid.half_cols = grid.cols / 2 + 1;
  grid.block_cols = std::min(largest_block_cols, grid.half_cols);
  if (!make_plan(grid.cols, grid.row_plan) || !make_plan(grid.rows, grid.column_plan)) return std::nullopt;
  return grid;
}

namespace {

std::size_t row_pairs_of(int64_t cols) {
  return std::clamp<std::size_t>(block_doubles / static_cast<std::size_t>(cols), 1, largest_row_pairs);
}

std::size_t scratch_part(int64_t rows, int64_t cols) {
  const int64_t block_cols = std::min(largest_block_cols, cols / 2 + 1);
  return std::max(row_pairs_of(cols) * static_cast<std::size_t>(cols),
                  static_cast<std::size_t>(block_cols) * static_cast<std::size_t>(rows));
}

}  // namespace

std::size_t fourier_scratch_doubles(int64_t rows, int64_t cols) {
  return 4 * (scratch_part(rows, cols) + spectrum_pad);
}

std::optional<FourierScratch> make_fourier_scratch(int64_t rows, int64_t cols) {
  FourierScratch scratch;
  scratch.row_pairs = row_pairs_of(cols);
  const std::size_t part = scratch_part(rows, cols);
  scratch.buffers = zeroed_storage<double>(fourier_scratch_doubles(rows, cols));
  if (!scratch.buffers) return std::nullopt;
  for (std::size_t i = 0; i < 4; ++i) scratch.parts[i] = scratch.buffers.get() + i * (part + spectrum_pad);
  return scratch;
}

std::optional<FourierScratch> make_fourier_scratch(const FourierGrid& grid) {
  return make_fourier_scratch(grid.rows, grid.cols);
}

namespace {

// The block to take after `taken`: the next one, or with `blocks`, the next
// that no other taker took.
int64_t next_block(SharedBlocks* blocks, int64_t taken) {
  return blocks ? blocks->next.fetch_add(1, std::memory_order_relaxed) : taken + 1;
}

void block_done(SharedBlocks* blocks) {
  if (blocks) blocks->done.fetch_add(1, std::memory_order_release);
}

}  // namespace

int64_t forward_row_blocks(const FourierScratch& scratch, int64_t filled_rows) {
  const int64_t block_rows = 2 * static_cast<int64_t>(scratch.row_pairs);
  return (filled_rows + block_rows - 1) / block_rows;
}

int64_t column_block_count(const FourierGrid& grid) { return column_blocks(grid); }

void forward_rows(const FourierGrid& grid, RowSource fill, const void* source, int64_t filled_rows,
                  const SpectrumRows& to, FourierScratch& scratch, SharedBlocks* blocks) {
  assert(filled_rows >= 0 && filled_rows <= grid.rows && to.first == 0 && filled_rows <= to.count);
  const std::size_t cols = static_cast<std::size_t>(grid.cols);
  const int64_t held = std::min(to.count, grid.rows);
  const int64_t block_rows = 2 * static_cast<int64_t>(scratch.row_pairs);
  const int64_t row_blocks = forward_row_blocks(scratch, filled_rows);
  for (int64_t taken = next_block(blocks, -1); taken < row_blocks; taken = next_block(blocks, taken)) {
    const int64_t first = taken * block_rows;
    const int64_t count = std::min(block_rows, filled_rows - first);
    const std::size_t pairs = static_cast<std::size_t>(count + 1) / 2;
    const Parts z = scratch_parts(scratch, 0);
    std::memset(z.re, 0, pairs * cols * sizeof(double));
    std::memset(z.im, 0, pairs * cols * sizeof(double));
    fill(source, first, count, {.even = z.re, .odd = z.im, .stride = pairs});
    const Parts done = transform_block(grid.row_plan, pairs, z, scratch_parts(scratch, 1));
    for (int64_t i = 0; i < column_blocks(grid); ++i) {
      const ColumnBlock block = column_block(grid, to, i);
      for (std::size_t b = 0; b < pairs; ++b) {
        const int64_t row = first + 2 * static_cast<int64_t>(b);
        const std::size_t at_x = static_cast<std::size_t>(row) * block.width;
        const std::size_t at_y = at_x + block.width;
        const bool has_y = row + 1 < held;
        for (std::size_t l = 0; l < block.width; ++l) {
          const std::size_t k = static_cast<std::size_t>(block.first) + l;
          const std::size_t mirror = k == 0 ? 0 : cols - k;
          const double ar = done.re[k * pairs + b], ai = done.im[k * pairs + b];
          const double br = done.re[mirror * pairs + b], bi = done.im[mirror * pairs + b];
          block.values.re[at_x + l] = 0.5 * (ar + br);
          block.values.im[at_x + l] = 0.5 * (ai - bi);
          if (has_y) {
            block.values.re[at_y + l] = 0.5 * (ai + bi);
            block.values.im[at_y + l] = 0.5 * (br - ar);
          }
        }
      }
    }
    block_done(blocks);
  }
}

void forward_columns(const FourierGrid& grid, const SpectrumRows& whole, FourierScratch& scratch,
                     SharedBlocks* blocks) {
  assert(whole.first == 0 && whole.count == grid.rows);
  for (int64_t i = next_block(blocks, -1); i < column_blocks(grid); i = next_block(blocks, i)) {
    const ColumnBlock block = column_block(grid, whole, i);
    keep_in_block(block, grid.rows,
                  transform_block(grid.column_plan, block.width, block.values, column_spare(scratch)),
                  column_spare(scratch));
    block_done(blocks);
  }
}

void inverse_columns(const FourierGrid& grid, const SpectrumRows& whole, FourierScratch& scratch) {
  assert(whole.first == 0 && whole.count == grid.rows);
  for (int64_t i = 0; i < column_blocks(grid); ++i) {
    const ColumnBlock block = column_block(grid, whole, i);
    keep_in_block(
        block, grid.rows,
        transform_block(grid.column_plan, block.width, swapped(block.values), swapped(column_spare(scratch))),
        column_spare(scratch));
  }
}

namespace {

// own x other, own conjugated for the correlation, into `to` (which may
// be own), `count` values.
void multiply(Parts own, Parts other, Parts to, std::size_t count, Product product) {
  const double* re = own.re;
  const double* im = own.im;
  const double* __restrict sr = other.re;
  const double* __restrict si = other.im;
  double* to_re = to.re;
  double* to_im = to.im;
  if (product == Product::correlation) {
    for (std::size_t t = 0; t < count; ++t) {
      const double kr = re[t], ki = im[t];
      const double r = kr * sr[t] + ki * si[t], i = kr * si[t] - ki * sr[t];
      to_re[t] = r;
      to_im[t] = i;
    }
  } else {
    for (std::size_t t = 0; t < count; ++t) {
      const double kr = re[t], ki = im[t];
      const double r = kr * sr[t] - ki * si[t], i = kr * si[t] + ki * sr[t];
      to_re[t] = r;
      to_im[t] = i;
    }
  }
}

// Column block `block` of `product`, a block of grid rows, transformed back
// (with `spare` of its size) and its rows to.first .. on, those within the
// grid, copied into `to`.
void back_into(const FourierGrid& grid, int64_t block, Parts product, Parts spare, const SpectrumRows& to) {
  const ColumnBlock into = column_block(grid, to, block);
  const std::size_t to_rows =
      static_cast<std::size_t>(std::max<int64_t>(0, std::min(to.count, grid.rows - to.first)));
  // The inverse through swapped views leaves the values as they lie.
  const Parts back = swapped(transform_block(grid.column_plan, into.width, swapped(product), swapped(spare)));
  copy_values(back, static_cast<std::size_t>(to.first) * into.width, into.values, 0, to_rows * into.width);
}

}  // namespace

void correlate_columns(const FourierGrid& grid, const SpectrumRows& from, int64_t from_rows,
                       const SpectrumRows& other, const SpectrumRows& to, FourierScratch& scratch,
                       Product product) {
  assert(from.first == 0 && from_rows <= from.count && other.first == 0 && other.count == grid.rows);
  for (int64_t i = 0; i < column_blocks(grid); ++i) {
    const ColumnBlock block = column_block(grid, from, i);
    const Parts work = scratch_parts(scratch, 0), spare = scratch_parts(scratch, 1);
    // The rows below from_rows are 0: read as such, not copied.
    const Parts own = transform_block_from(grid.column_plan, block.width, block.values,
                                           static_cast<std::size_t>(from_rows), work, spare);
    multiply(own, column_block(grid, other, i).values, own, static_cast<std::size_t>(grid.rows) * block.width,
             product);
    back_into(grid, i, own, own.re == work.re ? spare : work, to);
  }
}

std::size_t both_products_doubles(const FourierGrid& grid) {
  return 2 * static_cast<std::size_t>(grid.rows * grid.block_cols) + spectrum_pad;
}

void correlate_columns_both(const FourierGrid& grid, const SpectrumRows& from, int64_t from_rows,
                            const SpectrumRows& other, const SpectrumRows* correlation,
                            const SpectrumRows* convolution, FourierScratch& scratch, double* third,
                            SharedBlocks* blocks) {
  assert(from.first == 0 && from_rows <= from.count && other.first == 0 && other.count == grid.rows);
  const std::size_t part = static_cast<std::size_t>(grid.rows * grid.block_cols) + spectrum_pad;
  const Parts extra = {third, third + part};
  for (int64_t i = next_block(blocks, -1); i < column_blocks(grid); i = next_block(blocks, i)) {
    const ColumnBlock block = column_block(grid, from, i);
    const Parts work = scratch_parts(scratch, 0), spare = scratch_parts(scratch, 1);
    const Parts own = transform_block_from(grid.column_plan, block.width, block.values,
                                           static_cast<std::size_t>(from_rows), work, spare);
    const Parts free = own.re == work.re ? spare : work;
    const Parts with = column_block(grid, other, i).values;
    const std::size_t all = static_cast<std::size_t>(grid.rows) * block.width;
    // The convolution into the free block first, then the correlation over
    // the key's own, so each goes back with the other's block or the extra
    // one to work in.
    if (convolution) multiply(own, with, free, all, Product::convolution);
    if (correlation) {
      multiply(own, with, own, all, Product::correlation);
      back_into(grid, i, own, extra, *correlation);
    }
    if (convolution) back_into(grid, i, free, extra, *convolution);
    block_done(blocks);
  }
}

void inverse_rows(const FourierGrid& grid, const SpectrumRows& spectrum, int64_t first, int64_t end,
                  RowTaker take, void* taker, FourierScratch& scratch) {
  assert(first >= spectrum.first && end <= spectrum.first + spectrum.count && end <= grid.rows);
  const std::size_t cols = static_cast<std::size_t>(grid.cols);
  const int64_t held_end = std::min(spectrum.first + spectrum.count, grid.rows);
  const int64_t block_rows = 2 * static_cast<int64_t>(scratch.row_pairs);
  for (int64_t at = first; at < end; at += block_rows) {
    const int64_t count = std::min(block_rows, end - at);
    const std::size_t pairs = static_cast<std::size_t>(count + 1) / 2;
    // z = x + i y, made whole from its half.
    const Parts z = scratch_parts(scratch, 0);
    for (int64_t i = 0; i < column_blocks(grid); ++i) {
      const ColumnBlock block = column_block(grid, spectrum, i);
      for (std::size_t b = 0; b < pairs; ++b) {
        const int64_t row = at + 2 * static_cast<int64_t>(b);
        const std::size_t at_x = static_cast<std::size_t>(row - spectrum.first) * block.width;
        const std::size_t at_y = at_x + block.width;
        const bool has_y = row + 1 < held_end;
        for (std::size_t l = 0; l < block.width; ++l) {
          const std::size_t k = static_cast<std::size_t>(block.first) + l;
          const double xr = block.values.re[at_x + l], xi = block.values.im[at_x + l];
          const double yr = has_y ? block.values.re[at_y + l] : 0, yi = has_y ? block.values.im[at_y + l] : 0;
          if (k == 0 || 2 * k == cols) {
            // The real values' own: what is not real here is rounding.
            z.re[k * pairs + b] = xr;
            z.im[k * pairs + b] = yr;
            continue;
          }
          z.re[k * pairs + b] = xr - yi;
          z.im[k * pairs + b] = xi + yr;
          // At -k: conj X + i conj Y.
          z.re[(cols - k) * pairs + b] = xr + yi;
          z.im[(cols - k) * pairs + b] = yr - xi;
        }
      }
    }
    // The inverse through swapped views leaves x in re, y in im.
    const Parts done =
        swapped(transform_block(grid.row_plan, pairs, swapped(z), swapped(scratch_parts(scratch, 1))));
    for (int64_t t = 0; t < count; ++t) {
      const std::size_t b = static_cast<std::size_t>(t) / 2;
      const double* values = (t % 2 == 0 ? done.re : done.im) + b;
      if (take(taker, at + t, values, pairs)) return;
    }
  }
}
