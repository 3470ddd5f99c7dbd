// Turning the key by 90, 180 and 270 degrees clockwise.
#include "core/orientation.h"

#include <cassert>
#include <cstdint>

namespace {

// Fresh storage is already zero: writing only the other cells leaves the pages
// of an unfilled key untouched. For a cell of the fresh copy, written once.
void store(int32_t& cell, int32_t value) {
  assert(cell == 0);
  if (value != 0) cell = value;
}

}  // namespace

std::optional<Matrix> rotate_90(const Matrix& key) {
  std::optional<Matrix> turned = make_matrix(key.cols, key.rows);
  if (!turned) return std::nullopt;
  const int32_t height = key.rows;
  for (int32_t i = 0; i < turned->rows; ++i) {
    int32_t* row = matrix_row(*turned, i);
    for (int32_t j = 0; j < turned->cols; ++j) store(row[j], matrix_row(key, height - 1 - j)[i]);
  }
  return turned;
}

std::optional<Matrix> rotate_180(const Matrix& key) {
  std::optional<Matrix> turned = make_matrix(key.rows, key.cols);
  if (!turned) return std::nullopt;
  const int32_t height = key.rows;
  const int32_t width = key.cols;
  for (int32_t i = 0; i < turned->rows; ++i) {
    int32_t* row = matrix_row(*turned, i);
    const int32_t* source = matrix_row(key, height - 1 - i);
    for (int32_t j = 0; j < turned->cols; ++j) store(row[j], source[width - 1 - j]);
  }
  return turned;
}

std::optional<Matrix> rotate_270(const Matrix& key) {
  std::optional<Matrix> turned = make_matrix(key.cols, key.rows);
  if (!turned) return std::nullopt;
  const int32_t width = key.cols;
  for (int32_t i = 0; i < turned->rows; ++i) {
    int32_t* row = matrix_row(*turned, i);
    for (int32_t j = 0; j < turned->cols; ++j) store(row[j], matrix_row(key, j)[width - 1 - i]);
  }
  return turned;
}
