// The integer matrix that the lock, the key and every turned key are made of,
// and its text form on the console.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/storage.h"

struct Output;

struct Matrix {
  // The sizes as typed or as turned; 0 or less means no rows (or no cells in
  // a row). The search takes its offset ranges from the signed values.
  int32_t rows = 0;
  int32_t cols = 0;
  // max(rows, 0) rows of max(cols, 0) cells, zero-filled, reached row by row
  // through matrix_row. One block: storage is granted or refused whole, and
  // pages that are never written cost no memory.
  Storage<int32_t> cells;
};

// Gives nothing when the storage cannot be had.
std::optional<Matrix> make_matrix(int32_t rows, int32_t cols);

inline std::size_t stored_rows(const Matrix& m) { return m.rows > 0 ? static_cast<std::size_t>(m.rows) : 0; }

inline std::size_t stored_cols(const Matrix& m) { return m.cols > 0 ? static_cast<std::size_t>(m.cols) : 0; }

// Row r, for 0 <= r < rows, of a matrix whose cells are stored (one from
// make_matrix).
inline int32_t* matrix_row(Matrix& m, int32_t r) {
  assert(r >= 0 && r < m.rows);
  assert(m.cells || stored_cols(m) == 0);
  return m.cells.get() + static_cast<std::size_t>(r) * stored_cols(m);
}

inline const int32_t* matrix_row(const Matrix& m, int32_t r) {
  assert(r >= 0 && r < m.rows);
  assert(m.cells || stored_cols(m) == 0);
  return m.cells.get() + static_cast<std::size_t>(r) * stored_cols(m);
}

// Each row on a line, every cell in decimal followed by one blank.
void print_matrix(Output& out, const Matrix& m);
