// Making a matrix and writing it out as text.
#include "core/matrix.h"

#include <algorithm>
#include <cstdint>

#include "text/output.h"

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
  // A cell takes at most longest_int + 1 bytes. The cells of a row go out in
  // runs that fit the room left in the buffer, so no cell checks for room.
  constexpr std::size_t widest_cell = longest_int + 1;
  const std::size_t width = stored_cols(m);
  for (int32_t r = 0; r < m.rows; ++r) {
    const int32_t* cell = matrix_row(m, r);
    const int32_t* const row_end = cell + width;
    while (cell != row_end) {
      const std::size_t room = room_for(out, widest_cell);
      if (room == 0) return;  // no buffer to print into
      const int32_t* const run_end = cell + std::min(room, static_cast<std::size_t>(row_end - cell));
      char* at = out.buffer.get() + out.used;
      for (; cell != run_end; ++cell) {
        at = write_int(at, *cell);
        *at++ = ' ';
      }
      out.used = static_cast<std::size_t>(at - out.buffer.get());
    }
    put_char(out, '\n');
  }
}
