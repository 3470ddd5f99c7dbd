// Making a matrix and printing it.
#include "core/matrix.h"

#include <cstdint>

#include "text/number_line.h"

std::optional<Matrix> make_matrix(int32_t rows, int32_t cols) {
  Matrix m;
  m.rows = rows;
  m.cols = cols;
  const std::size_t height = stored_rows(m);
  const std::size_t width = stored_cols(m);
  if (height == 0 || width == 0) return m;
  // A block larger than PTRDIFF_MAX bytes cannot be indexed, so it is refused
  // here rather than left to the allocator.
  if (height > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(int32_t) / width) return std::nullopt;
  m.cells = zeroed_storage<int32_t>(height * width);
  if (!m.cells) return std::nullopt;
  return m;
}

void print_matrix(Output& out, const Matrix& m) {
  if (m.rows > 0) put_number_lines(out, matrix_row(m, 0), stored_rows(m), stored_cols(m));
}
