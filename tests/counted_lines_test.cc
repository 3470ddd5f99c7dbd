// Lines that differ only in a count: the count carried in place, the tail
// moved when the count grows a digit, and the lines cut where the buffer fills.
#include "text/counted_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "memory_console.h"

namespace {

TEST(CountUp, CarriesThroughEveryDigit) {
  struct Case {
    const char* name;
    std::string number;
    std::string want;
  };
  const Case cases[] = {
      {"zero", "0", "1"},
      {"no carry", "41", "42"},
      {"one carry", "19", "20"},
      {"carry in the middle", "1099", "1100"},
      {"9 grows", "9", "10"},
      {"99 grows", "99", "100"},
      {"999 grows", "999", "1000"},
      {"nine nines grow", "999999999", "1000000000"},
      {"the largest count", "2147483646", "2147483647"},
  };
  for (const Case& c : cases) {
    // Room after the digits for the one a carry out of the first digit adds,
    // and a guard that nothing else is touched.
    std::string text = c.number + "#~";
    char* const first = text.data();
    char* const end = count_up(first, first + c.number.size());
    EXPECT_EQ(std::string(first, end), c.want) << c.name;
    const std::size_t grown = c.want.size() - c.number.size();
    EXPECT_EQ(text.substr(c.want.size()), std::string("#~").substr(grown)) << c.name << ": bytes after it";
  }
}

TEST(CountedLines, CountFromZeroAcrossCallsAndFlushes) {
  const CountedLineForm prompt = {"vvedite element [", "][", "]\n"};
  // With a fixed number of 11 bytes and a count of 10 digits, 48 bytes.
  constexpr std::string_view long_head = "head.....10 middle...20 tai";
  struct Case {
    const char* name;
    CountedLineForm form;
    int32_t fixed;
    std::vector<std::size_t> calls;  // lines written by each call
    std::size_t filler;              // bytes in the buffer before the first line
    std::size_t capacity;
  };
  const Case cases[] = {
      {"9 to 10 in one call", prompt, 0, {12}, 0, 4096},
      {"9 to 10 and 99 to 100, a line a call", prompt, 7, std::vector<std::size_t>(102, 1), 0, 4096},
      {"calls that end on 9, 99 and 999", prompt, 3, {10, 90, 900, 1, 0, 5}, 0, 4096},
      {"calls that end on 8, 98 and 998", prompt, 3, {9, 90, 900, 3}, 0, 4096},
      {"fixed number of ten digits", prompt, INT32_MAX, {1001}, 0, 4096},
      {"the most negative fixed number", prompt, INT32_MIN, {101}, 0, 4096},
      {"no line", prompt, 5, {0}, 0, 4096},
      // The smallest buffer takes one copy of 48 bytes at a time.
      {"smallest buffer, 47 bytes left", prompt, 12, {15}, 17, minimum_capacity},
      {"smallest buffer, 48 bytes left", prompt, 12, {15}, 16, minimum_capacity},
      {"smallest buffer, 49 bytes left", prompt, 12, {15}, 15, minimum_capacity},
      {"two copies fit exactly", prompt, 1234567890, {1001}, 0, 96},
      {"two copies and a byte", prompt, 1234567890, {1001}, 1, 97},
      {"one copy short of two", prompt, 1234567890, {1001}, 0, 95},
      {"longer tail moves when the count grows", {"<", ":", "|..\n"}, -4, {9, 2, 89, 2}, 0, 4096},
      {"no tail", {"row ", " cell ", ""}, 0, {1001}, 0, minimum_capacity},
      {"a head of 27 bytes", {long_head, "", ""}, INT32_MIN, {11}, 9, minimum_capacity},
      // Lines of 42 bytes: two fit in 84 bytes, only one copy of 48 in 83.
      {"the longest lines, one copy a flush", {long_head, "", ""}, INT32_MIN, {1000, 3}, 0, 83},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fits(c.form)) << c.name;
    MemoryConsole m;
    bind_memory_console(m, "", 4096, c.capacity);
    const std::string filler(c.filler, '.');
    put_text(m.console.out, filler);
    CountedLines lines = start_counted_lines(c.form, c.fixed);
    for (std::size_t count : c.calls) put_counted_lines(m.console.out, lines, count);
    flush(m.console.out);

    std::string want = filler;
    const std::size_t total = std::accumulate(c.calls.begin(), c.calls.end(), std::size_t{0});
    for (std::size_t count = 0; count < total; ++count)
      want += std::string(c.form.head) + std::to_string(c.fixed) + std::string(c.form.middle) +
              std::to_string(count) + std::string(c.form.tail);
    EXPECT_EQ(m.output, want) << c.name;
  }
}

// Rows of lines, the fixed number one more each row: the fixed number
// growing a digit between rows, rows of one line and of ten, longer rows
// line by line, through buffers that cut the rows anywhere.
TEST(CountedLines, RowsOfLines) {
  const CountedLineForm prompt = {"vvedite element [", "][", "]\n"};
  struct Case {
    const char* name;
    CountedLineForm form;
    int32_t first_fixed;
    std::size_t rows, count;
    std::size_t filler, capacity;
  };
  const Case cases[] = {
      {"two lines a row, 9 to 10 and 99 to 100", prompt, 5, 100, 2, 0, 4096},
      {"one line a row, through the smallest buffer", prompt, 0, 1200, 1, 13, minimum_capacity},
      {"ten lines a row", prompt, 995, 10, 10, 0, 100},
      {"eleven lines a row, line by line", prompt, 98, 4, 11, 7, minimum_capacity},
      {"four lines a row up to the largest fixed number", prompt, INT32_MAX - 3, 4, 4, 0, 4096},
      {"no rows", prompt, 3, 0, 2, 0, 4096},
      {"rows of no lines", prompt, 3, 5, 0, 0, 4096},
      {"a longer tail", {"<", ":", "|..\n"}, 8, 120, 3, 0, 97},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, "", 4096, c.capacity);
    const std::string filler(c.filler, '.');
    put_text(m.console.out, filler);
    put_counted_line_rows(m.console.out, c.form, c.first_fixed, c.rows, c.count);
    flush(m.console.out);
    std::string want = filler;
    for (std::size_t row = 0; row < c.rows; ++row)
      for (std::size_t line = 0; line < c.count; ++line)
        want += std::string(c.form.head) +
                std::to_string(int64_t{c.first_fixed} + static_cast<int64_t>(row)) +
                std::string(c.form.middle) + std::to_string(line) + std::string(c.form.tail);
    EXPECT_EQ(m.output, want) << c.name;
  }
}

TEST(CountedLines, FitsCountsEveryPieceOfTheLongestLine) {
  // 48 bytes: 27 of text, a fixed number of 11 and a count of 10.
  EXPECT_TRUE(fits({std::string_view("1234567890123456789012345", 25), "[", "]"}));
  EXPECT_FALSE(fits({std::string_view("1234567890123456789012345", 25), "[", "]\n"}));
}

TEST(CountedLinesDeathTest, FormsThatDoNotFitAndCountsTooLongStopACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  // A tail one byte past longest_tail, and a line one byte past the text.
  EXPECT_DEATH(start_counted_lines({"", "", "123456789"}, 0), "fits");
  EXPECT_DEATH(start_counted_lines({std::string_view("1234567890123456789012345", 25), "[", "]\n"}, 0),
               "fits");
  MemoryConsole m;
  bind_memory_console(m, "");
  const CountedLineForm prompt = {"vvedite element [", "][", "]\n"};
  // Counts from 0 to 10^10 - 1 fit in ten digits; the line after them does
  // not. A call asks for that many lines only where std::size_t holds them.
  if constexpr (std::numeric_limits<std::size_t>::digits > 34) {
    constexpr uint64_t ten_digits = 10'000'000'000;
    CountedLines lines = start_counted_lines(prompt, 0);
    EXPECT_DEATH(put_counted_lines(m.console.out, lines, static_cast<std::size_t>(ten_digits)),
                 "count_limit");
    put_counted_lines(m.console.out, lines, 1);
    EXPECT_DEATH(put_counted_lines(m.console.out, lines, static_cast<std::size_t>(ten_digits - 1)),
                 "count_limit");
  }
  char digits[] = "12";
  EXPECT_DEATH(count_up(digits, digits), "first < last");
  char not_digits[] = "1x3";
  EXPECT_DEATH(count_up(not_digits, not_digits + 3), "digit");
}

}  // namespace
