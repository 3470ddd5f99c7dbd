// Lines that differ only in a count, such as the prompts of a row of cells:
// "... [3][0]\n", "... [3][1]\n" and so on. The line is kept as text whose
// digits are counted up in place, and each goes out as one copy of fixed
// length.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/output.h"

// A line is head, a fixed number, middle, the count and tail.
struct CountedLineForm {
  std::string_view head;
  std::string_view middle;
  std::string_view tail;
};

// The longest count, in digits: enough for every count below 10^10.
constexpr std::size_t longest_count = 10;

// The longest tail: moved as one word when the count grows a digit.
constexpr std::size_t longest_tail = 8;

struct CountedLines {
  // Room for the longest line: the fixed text, a fixed number of longest_int
  // bytes and a count of longest_count digits.
  char text[48] = {};
  std::size_t count_at = 0;   // where the count's digits begin
  std::size_t count_end = 0;  // and end, before the tail
  // The tail once more, for moving it when the count grows a digit.
  char tail[longest_tail] = {};
  std::size_t tail_size = 0;
};

// Whether every line of the form fits in CountedLines::text.
constexpr bool fits(const CountedLineForm& form) {
  return form.tail.size() <= longest_tail &&
         form.head.size() + form.middle.size() + form.tail.size() + longest_int + longest_count <=
             sizeof CountedLines{}.text;
}

// The lines of the form around fixed_number, the count starting at 0, for a
// form that fits. Inline, so that a form known when compiling is copied in
// pieces of known size.
inline CountedLines start_counted_lines(const CountedLineForm& form, int32_t fixed_number) {
  assert(fits(form));
  CountedLines lines;
  char* const fixed = std::copy(form.head.begin(), form.head.end(), lines.text);
  char* const count = std::copy(form.middle.begin(), form.middle.end(), write_int(fixed, fixed_number));
  *count = '0';
  std::copy(form.tail.begin(), form.tail.end(), count + 1);
  lines.count_at = static_cast<std::size_t>(count - lines.text);
  lines.count_end = lines.count_at + 1;
  std::copy(form.tail.begin(), form.tail.end(), lines.tail);
  lines.tail_size = form.tail.size();
  return lines;
}

// Writes the next `count` lines and counts on past them; the count stays below
// 10^10.
void put_counted_lines(Output& out, CountedLines& lines, std::size_t count);

// The lines of `rows` rows of `count` lines each, the fixed number of the
// first first_fixed >= 0 and one more each row after: what
// start_counted_lines and put_counted_lines write for each row in turn.
// Rows of few lines (the prompts of a narrow matrix) go out several to a
// room in the buffer.
void put_counted_line_rows(Output& out, const CountedLineForm& form, int32_t first_fixed, std::size_t rows,
                           std::size_t count);

// Counts the decimal number in [first, last), one digit or more, up by one in
// place; gives the new end, one past last when every digit was 9 and the
// number grew a digit, which needs room for one more byte at last.
inline char* count_up(char* first, char* last) {
  assert(first < last);
  assert(std::all_of(first, last, [](char digit) { return digit >= '0' && digit <= '9'; }));
  char* digit = last - 1;
  while (*digit == '9') {
    *digit = '0';
    if (digit == first) {
      *first = '1';
      *last = '0';
      return last + 1;
    }
    --digit;
  }
  ++*digit;
  return last;
}
