// Copies of the key turned clockwise. Each is a new matrix made from the key as entered;
// the key itself is left unchanged.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>

#include "core/matrix.h"

// Degrees clockwise, in the order the key is tried.
enum class Orientation { as_entered = 0, turned_90 = 90, turned_180 = 180, turned_270 = 270 };

// The sizes of the key turned by `turn`: its rows and columns swap for 90
// and 270 degrees.
inline int32_t turned_rows(const Matrix& key, Orientation turn) {
  return turn == Orientation::turned_90 || turn == Orientation::turned_270 ? key.cols : key.rows;
}
inline int32_t turned_cols(const Matrix& key, Orientation turn) {
  return turn == Orientation::turned_90 || turn == Orientation::turned_270 ? key.rows : key.cols;
}

// Cell [i][j] of the key turned by `turn`, read from the key as entered, for
// 0 <= i < turned_rows and 0 <= j < turned_cols.
inline int32_t turned_cell(const Matrix& key, Orientation turn, int32_t i, int32_t j) {
  assert(i >= 0 && i < turned_rows(key, turn));
  assert(j >= 0 && j < turned_cols(key, turn));
  switch (turn) {
    case Orientation::turned_90:
      return matrix_row(key, key.rows - 1 - j)[i];
    case Orientation::turned_180:
      return matrix_row(key, key.rows - 1 - i)[key.cols - 1 - j];
    case Orientation::turned_270:
      return matrix_row(key, j)[key.cols - 1 - i];
    default:
      return matrix_row(key, i)[j];
  }
}

// Each gives nothing when the copy's storage cannot be had.
std::optional<Matrix> rotate_90(const Matrix& key);
std::optional<Matrix> rotate_180(const Matrix& key);
std::optional<Matrix> rotate_270(const Matrix& key);
