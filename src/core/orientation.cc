// Turning the key by 90, 180 and 270 degrees clockwise.
#include "core/orientation.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace {

// The copy is filled a square of tile x tile cells at a time, so that a turn
// that reads the key down its columns reads a few of its rows at a time, in
// the cache, not one cell a row.
constexpr int32_t tile = 32;

// The key's cells as plain values: a cell written to the copy could be the
// key's sizes or its pointer, as far as the compiler knows, if they were
// read through the key.
struct Cells {
  const int32_t* cells;
  std::size_t stride;
  int32_t rows, cols;
  int32_t at(int32_t r, int32_t c) const { return cells[static_cast<std::size_t>(r) * stride + c]; }
};

Cells cells_of(const Matrix& key) { return {key.cells.get(), stored_cols(key), key.rows, key.cols}; }

// Fills the fresh copy `turned` with cell(i, j), its cell [i][j]. Fresh
// storage is already zero: a square whose cells are all 0 is not written, so
// the pages of an unfilled key stay untouched; the others are written whole,
// with no branch a cell.
template <typename Cell>
void fill_turned(Matrix& turned, const Cell& cell) {
  int32_t* const to = turned.cells.get();
  const std::size_t stride = stored_cols(turned);
  const int32_t rows = turned.rows, cols = turned.cols;
  // Each square read once, into a buffer, and written from it.
  int32_t square[tile][tile];
  for (int32_t top = 0; top < rows; top += tile) {
    const int32_t bottom = std::min(rows, top + tile);
    for (int32_t left = 0; left < cols; left += tile) {
      const int32_t right = std::min(cols, left + tile);
      int32_t any = 0;
      for (int32_t i = top; i < bottom; ++i)
        for (int32_t j = left; j < right; ++j) {
          const int32_t value = cell(i, j);
          square[i - top][j - left] = value;
          any |= value;
        }
      if (any == 0) continue;
      for (int32_t i = top; i < bottom; ++i) {
        int32_t* row = to + static_cast<std::size_t>(i) * stride;
        for (int32_t j = left; j < right; ++j) {
          assert(row[j] == 0);
          row[j] = square[i - top][j - left];
        }
      }
    }
  }
}

}  // namespace

std::optional<Matrix> rotate_90(const Matrix& key) {
  std::optional<Matrix> turned = make_matrix(key.cols, key.rows);
  if (!turned) return std::nullopt;
  const Cells from = cells_of(key);
  fill_turned(*turned, [from](int32_t i, int32_t j) { return from.at(from.rows - 1 - j, i); });
  return turned;
}

std::optional<Matrix> rotate_180(const Matrix& key) {
  std::optional<Matrix> turned = make_matrix(key.rows, key.cols);
  if (!turned) return std::nullopt;
  const Cells from = cells_of(key);
  fill_turned(*turned,
              [from](int32_t i, int32_t j) { return from.at(from.rows - 1 - i, from.cols - 1 - j); });
  return turned;
}

std::optional<Matrix> rotate_270(const Matrix& key) {
  std::optional<Matrix> turned = make_matrix(key.cols, key.rows);
  if (!turned) return std::nullopt;
  const Cells from = cells_of(key);
  fill_turned(*turned, [from](int32_t i, int32_t j) { return from.at(j, from.cols - 1 - i); });
  return turned;
}
