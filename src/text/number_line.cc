// Writing a line of decimal numbers, four one-digit numbers at a time.
#include "text/number_line.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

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

// Performance-critical: every cell of the lock and the key is echoed through
// here. Benchmark any change with:
//   bench/compare_builds.py build-before build
// where build-before holds keyfit and plain_keyfit built before the change.
void put_number_line(Output& out, const int32_t* numbers, std::size_t count) {
  assert(numbers != nullptr || count == 0);
  // A number takes at most longest_int + 1 bytes with its blank. The numbers
  // go out in runs that fit the room left in the buffer, so no number checks
  // for room.
  constexpr std::size_t widest = longest_int + 1;
  static_assert(widest <= minimum_capacity);
  const int32_t* number = numbers;
  const int32_t* const line_end = numbers + count;
  while (number != line_end) {
    const Room room = room_for(out, widest);
    if (room.pieces == 0) return;  // no buffer to write into
    const int32_t* const run_end =
        number + std::min(room.pieces, static_cast<std::size_t>(line_end - number));
    char* at = room.at;
    // Four numbers of one digit each, the usual case for a lock or a key, in
    // one step; each value is at most their bitwise or.
    for (; run_end - number >= 4; number += 4) {
      const uint32_t number_0 = static_cast<uint32_t>(number[0]);
      const uint32_t number_1 = static_cast<uint32_t>(number[1]);
      const uint32_t number_2 = static_cast<uint32_t>(number[2]);
      const uint32_t number_3 = static_cast<uint32_t>(number[3]);
      if ((number_0 | number_1 | number_2 | number_3) > 9) break;
      const uint64_t text = zeros_and_blanks + (uint64_t{number_0} << byte_shift(0)) +
                            (uint64_t{number_1} << byte_shift(2)) + (uint64_t{number_2} << byte_shift(4)) +
                            (uint64_t{number_3} << byte_shift(6));
      std::memcpy(at, &text, sizeof text);
      at += sizeof text;
    }
    for (; number != run_end; ++number) {
      at = write_int(at, *number);
      *at++ = ' ';
    }
    commit(out, at);
  }
  put_char(out, '\n');
}

namespace {

// Lines of at most this many numbers go out several to one room, as many as
// it holds: a narrow matrix has many short rows, whose room and line break
// would each cost as much as their numbers.
constexpr std::size_t short_line = 4;
constexpr std::size_t short_line_room = short_line * (longest_int + 1) + 1;
static_assert(short_line_room <= minimum_capacity);

}  // namespace

void put_number_lines(Output& out, const int32_t* numbers, std::size_t rows, std::size_t cols) {
  assert(numbers != nullptr || cols == 0);
  if (cols > short_line) {
    for (std::size_t r = 0; r < rows; ++r) put_number_line(out, numbers + r * cols, cols);
    return;
  }
  const std::size_t line_room = cols * (longest_int + 1) + 1;
  std::size_t row = 0;
  while (row < rows) {
    const Room room = room_for(out, line_room);
    if (room.pieces == 0) return;  // no buffer to write into
    const std::size_t run_end = std::min(rows, row + room.pieces);
    char* at = room.at;
    for (; row < run_end; ++row) {
      for (std::size_t c = 0; c < cols; ++c) {
        const int32_t number = numbers[row * cols + c];
        if (static_cast<uint32_t>(number) < 10) {
          *at++ = static_cast<char>('0' + number);
        } else {
          at = write_int(at, number);
        }
        *at++ = ' ';
      }
      *at++ = '\n';
    }
    commit(out, at);
  }
}

std::size_t number_line_size(const int32_t* numbers, std::size_t count) {
  assert(numbers != nullptr || count == 0);
  std::size_t size = count + 1;  // the blanks and the line break
  for (std::size_t i = 0; i < count; ++i) {
    const int32_t number = numbers[i];
    if (static_cast<uint32_t>(number) < 10) {
      ++size;
      continue;
    }
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    size += number < 0;
    do {
      ++size;
      magnitude /= 10;
    } while (magnitude != 0);
  }
  return size;
}
