// Matrices written in tests as lists of rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/matrix.h"

using Rows = std::vector<std::vector<int32_t>>;

// The first row sets the column count: later rows need at least that many numbers, and extra ones
// are dropped. No rows give a 0 by 0 matrix.
inline Matrix from_rows(const Rows& rows) {
  Matrix m = *make_matrix(static_cast<int32_t>(rows.size()),
                          rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()));
  for (int32_t r = 0; r < m.rows; ++r)
    for (int32_t c = 0; c < m.cols; ++c) matrix_row(m, r)[c] = rows[r][c];
  return m;
}

inline Rows to_rows(const Matrix& m) {
  Rows rows;
  for (int32_t r = 0; r < m.rows; ++r) rows.emplace_back(matrix_row(m, r), matrix_row(m, r) + m.cols);
  return rows;
}
