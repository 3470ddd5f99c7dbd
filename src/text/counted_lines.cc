// Writing lines that differ only in a count.
#include "text/counted_lines.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

static_assert(sizeof CountedLines{}.text <= minimum_capacity);

namespace {

// The count that the next line of `lines` carries.
[[maybe_unused]] uint64_t next_count(const CountedLines& lines) {
  uint64_t count = 0;
  for (std::size_t at = lines.count_at; at < lines.count_end; ++at)
    count = count * 10 + static_cast<uint64_t>(lines.text[at] - '0');
  return count;
}

// 10^longest_count, the first count too long (for the assertion alone).
[[maybe_unused]] constexpr uint64_t count_limit = [] {
  uint64_t limit = 1;
  for (std::size_t i = 0; i < longest_count; ++i) limit *= 10;
  return limit;
}();

}  // namespace

// Performance-critical: the prompt of every cell of the lock and the key goes
// out through here. Benchmark any change with:
//   bench/compare_builds.py build-before build
// where build-before holds keyfit and plain_keyfit built before the change.
//
// Nine lines in ten differ from the last only in the units digit, which is
// written into the copy: the text itself changes once in ten lines, so it is
// seldom copied right after one of its bytes was written, which would hold
// the processor up each time. Kept in a local copy, it is known not to change
// by the writes into the output, which spares reloading where its digits are.
void put_counted_lines(Output& out, CountedLines& lines, std::size_t count) {
  // Lines as start_counted_lines made them, whose count stays short enough.
  assert(lines.count_at < lines.count_end && lines.count_end - lines.count_at <= longest_count);
  assert(lines.tail_size <= longest_tail && lines.count_end + lines.tail_size <= sizeof lines.text);
  assert(count < count_limit && next_count(lines) < count_limit - count);
  constexpr std::size_t copy_size = sizeof lines.text;
  // Room past the line for the tail's word, however far the count has grown.
  char text[copy_size + longest_tail];
  std::memcpy(text, lines.text, copy_size);
  char tail[longest_tail];
  std::memcpy(tail, lines.tail, sizeof tail);
  char* const count_first = text + lines.count_at;
  char* count_end = text + lines.count_end;
  std::size_t units_at = lines.count_end - 1;
  std::size_t size = lines.count_end + lines.tail_size;
  char units = text[units_at];
  while (count > 0) {
    const Room room = room_for(out, copy_size);
    const std::size_t run = std::min(count, room.pieces);
    if (run == 0) break;  // no buffer to write into
    char* at = room.at;
    for (std::size_t i = 0; i < run; ++i) {
      std::memcpy(at, text, copy_size);
      at[units_at] = units;
      at += size;
      if (units != '9') {
        ++units;
        continue;
      }
      text[units_at] = '9';
      char* const counted_end = count_up(count_first, count_end);
      if (counted_end != count_end) {
        count_end = counted_end;
        std::memcpy(count_end, tail, sizeof tail);
        ++units_at;
        ++size;
      }
      units = '0';
    }
    commit(out, at);
    count -= run;
  }
  text[units_at] = units;
  std::memcpy(lines.text, text, copy_size);
  lines.count_end = static_cast<std::size_t>(count_end - text);
}

// Rows of up to ten lines, whose counts are one digit: each line a copy of
// the row's text with its digit set, and the fixed number counted up in
// place from one row to the next (made anew when it grows a digit).
void put_counted_line_rows(Output& out, const CountedLineForm& form, int32_t first_fixed, std::size_t rows,
                           std::size_t count) {
  // The last row's fixed number within int32_t.
  assert(first_fixed >= 0 && (rows == 0 || rows - 1 <= static_cast<std::size_t>(INT32_MAX) -
                                                           static_cast<std::size_t>(first_fixed)));
  if (count == 0) return;
  if (count > 10) {
    for (std::size_t row = 0; row < rows; ++row) {
      CountedLines lines = start_counted_lines(form, first_fixed + static_cast<int32_t>(row));
      put_counted_lines(out, lines, count);
    }
    return;
  }
  constexpr std::size_t copy_size = sizeof CountedLines{}.text;
  CountedLines lines = start_counted_lines(form, first_fixed);
  const std::size_t fixed_at = form.head.size();
  std::size_t fixed_end = lines.count_at - form.middle.size();
  std::size_t size = lines.count_end + lines.tail_size;
  std::size_t row = 0, line = 0;
  while (row < rows) {
    const Room room = room_for(out, copy_size);
    if (room.pieces == 0) return;  // no buffer to write into
    char* at = room.at;
    for (std::size_t piece = 0; piece < room.pieces && row < rows; ++piece) {
      std::memcpy(at, lines.text, copy_size);
      at[lines.count_at] = static_cast<char>('0' + line);
      at += size;
      if (++line < count) continue;
      line = 0;
      if (++row == rows) break;
      if (count_up(lines.text + fixed_at, lines.text + fixed_end) != lines.text + fixed_end) {
        lines = start_counted_lines(form, first_fixed + static_cast<int32_t>(row));
        fixed_end = lines.count_at - form.middle.size();
        size = lines.count_end + lines.tail_size;
      }
    }
    commit(out, at);
  }
}
