// Making a matrix and writing it out as text.
#include "core/matrix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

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

namespace {

// Where byte i of an eight-byte word lies in its value.
constexpr int byte_shift(int i) { return std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i; }

// "0 0 0 0 " as an eight-byte word.
constexpr uint64_t zeros_and_blanks = [] {
  uint64_t text = 0;
  for (int i = 0; i < 8; ++i) text |= uint64_t{i % 2 == 0 ? unsigned{'0'} : unsigned{' '}} << byte_shift(i);
  return text;
}();

}  // namespace

void print_matrix(Output& out, const Matrix& m) {
  // A cell takes at most longest_int + 1 bytes. The cells of a row go out in
  // runs that fit the room left in the buffer, so no cell checks for room.
  constexpr std::size_t widest_cell = longest_int + 1;
  static_assert(widest_cell <= minimum_capacity);
  const std::size_t width = stored_cols(m);
  for (int32_t r = 0; r < m.rows; ++r) {
    const int32_t* cell = matrix_row(m, r);
    const int32_t* const row_end = cell + width;
    while (cell != row_end) {
      const std::size_t room = room_for(out, widest_cell);
      if (room == 0) return;  // no buffer to print into
      const int32_t* const run_end = cell + std::min(room, static_cast<std::size_t>(row_end - cell));
      char* at = out.buffer.get() + out.used;
      // Four cells of one digit each, the usual case, in one step; each value
      // is at most their bitwise or.
      for (; run_end - cell >= 4; cell += 4) {
        const uint32_t cell_0 = static_cast<uint32_t>(cell[0]);
        const uint32_t cell_1 = static_cast<uint32_t>(cell[1]);
        const uint32_t cell_2 = static_cast<uint32_t>(cell[2]);
        const uint32_t cell_3 = static_cast<uint32_t>(cell[3]);
        if ((cell_0 | cell_1 | cell_2 | cell_3) > 9) break;
        const uint64_t text = zeros_and_blanks + (uint64_t{cell_0} << byte_shift(0)) +
                              (uint64_t{cell_1} << byte_shift(2)) + (uint64_t{cell_2} << byte_shift(4)) +
                              (uint64_t{cell_3} << byte_shift(6));
        std::memcpy(at, &text, sizeof text);
        at += sizeof text;
      }
      for (; cell != run_end; ++cell) {
        at = write_int(at, *cell);
        *at++ = ' ';
      }
      out.used = static_cast<std::size_t>(at - out.buffer.get());
    }
    put_char(out, '\n');
  }
}
