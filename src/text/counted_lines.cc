// Writing lines that differ only in a count.
#include "text/counted_lines.h"

#include <algorithm>
#include <cstring>

static_assert(sizeof CountedLines{}.text <= minimum_capacity);

CountedLines start_counted_lines(const CountedLineForm& form, int32_t fixed_number) {
  CountedLines lines;
  char* const fixed = std::copy(form.head.begin(), form.head.end(), lines.text);
  char* const count = std::copy(form.middle.begin(), form.middle.end(), write_int(fixed, fixed_number));
  *count = '0';
  std::copy(form.tail.begin(), form.tail.end(), count + 1);
  lines.count_at = static_cast<std::size_t>(count - lines.text);
  lines.count_end = lines.count_at + 1;
  lines.tail = form.tail;
  return lines;
}

// Performance-critical: the prompt of every cell of the lock and the key goes
// out through here. Benchmark any change with: bench/compare_builds.py BEFORE_DIR build
//
// Nine lines in ten differ from the last only in the units digit, which is
// written into the copy: the text itself changes once in ten lines, so it is
// seldom copied right after one of its bytes was written, which would hold
// the processor up each time. Kept in a local copy, it is known not to change
// by the writes into the output, which spares reloading where its digits are.
void put_counted_lines(Output& out, CountedLines& lines, std::size_t count) {
  char text[sizeof lines.text];
  std::memcpy(text, lines.text, sizeof text);
  const std::string_view tail = lines.tail;
  char* const count_first = text + lines.count_at;
  char* count_end = text + lines.count_end;
  std::size_t units_at = lines.count_end - 1;
  std::size_t size = lines.count_end + tail.size();
  char units = text[units_at];
  while (count > 0) {
    const Room room = room_for(out, sizeof text);
    const std::size_t run = std::min(count, room.pieces);
    if (run == 0) break;  // no buffer to write into
    char* at = room.at;
    for (std::size_t i = 0; i < run; ++i) {
      std::memcpy(at, text, sizeof text);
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
        std::copy(tail.begin(), tail.end(), count_end);
        ++units_at;
        ++size;
      }
      units = '0';
    }
    commit(out, at);
    count -= run;
  }
  text[units_at] = units;
  std::memcpy(lines.text, text, sizeof text);
  lines.count_end = static_cast<std::size_t>(count_end - text);
}
