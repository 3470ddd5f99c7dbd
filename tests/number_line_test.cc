// Lines of decimal numbers: four one-digit numbers at a time, the rest one
// by one, in runs cut where the buffer fills.
#include "text/number_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memory_console.h"

namespace {

// Where the text starts: after `filler` bytes in a buffer of `capacity`.
struct Start {
  std::size_t filler, capacity;
};

// The line written after `filler` bytes already in a buffer of `capacity`.
std::string written(const std::vector<int32_t>& numbers, std::size_t filler, std::size_t capacity) {
  MemoryConsole m;
  bind_memory_console(m, "", 4096, capacity);
  put_text(m.console.out, std::string(filler, '.'));
  put_number_line(m.console.out, numbers.data(), numbers.size());
  flush(m.console.out);
  return m.output;
}

TEST(NumberLine, Layout) {
  struct Case {
    const char* name;
    std::vector<int32_t> numbers;
    std::string want;
  };
  const Case cases[] = {
      {"no numbers", {}, "\n"},
      {"one", {7}, "7 \n"},
      {"four one-digit numbers", {0, 9, 1, 5}, "0 9 1 5 \n"},
      {"four and one more", {1, 0, 1, 0, 7}, "1 0 1 0 7 \n"},
      {"eight and three more", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9}, "9 8 7 6 5 4 3 2 1 0 9 \n"},
      {"one-digit numbers whose bitwise or passes 9", {8, 3, 8, 6}, "8 3 8 6 \n"},
      {"10 at each place of four",
       {10, 1, 1, 1, 1, 10, 1, 1, 1, 1, 10, 1, 1, 1, 1, 10},
       "10 1 1 1 1 10 1 1 1 1 10 1 1 1 1 10 \n"},
      {"negative and multi-digit numbers between runs of four",
       {1, 0, 1, 0, -7, 0, 1, 1, 0, 12, 3, 4, 5, 6, -100, 7, 8, 9, 9, 2147483647},
       "1 0 1 0 -7 0 1 1 0 12 3 4 5 6 -100 7 8 9 9 2147483647 \n"},
      {"negative among one-digit numbers", {0, 0, -1, 0, 0}, "0 0 -1 0 0 \n"},
      {"widths not aligned", {10, 2, 3, 400}, "10 2 3 400 \n"},
      {"the extremes among one-digit numbers",
       {1, INT32_MIN, 2, 3, INT32_MAX, 4},
       "1 -2147483648 2 3 2147483647 4 \n"},
  };
  // Where the line starts in the buffer: a number takes at most 12 bytes, so
  // 52 bytes of 64 leave room for one, 53 for none.
  const Start starts[] = {{0, 4096},
                          {0, minimum_capacity},
                          {41, minimum_capacity},
                          {52, minimum_capacity},
                          {53, minimum_capacity},
                          {16, minimum_capacity}};
  for (const Case& c : cases) {
    for (const Start& start : starts)
      EXPECT_EQ(written(c.numbers, start.filler, start.capacity), std::string(start.filler, '.') + c.want)
          << c.name << ", after " << start.filler << " of " << start.capacity << " bytes";
    EXPECT_EQ(number_line_size(c.numbers.data(), c.numbers.size()), c.want.size()) << c.name;
  }
}

TEST(NumberLine, LinesLongerThanTheBuffer) {
  // Through buffers of 64 and 4096 bytes, every line is cut into runs at many
  // places.
  struct Case {
    const char* name;
    int32_t count;
    int32_t (*value)(int32_t at);
  };
  const Case cases[] = {
      {"one-digit numbers", 101, [](int32_t at) { return at % 2; }},
      {"widths from 1 to 11", 97, [](int32_t at) { return at % 3 == 0 ? -at * 22000000 : at % 10; }},
      {"widest numbers", 400, [](int32_t at) { return at % 2 == 0 ? INT32_MIN : INT32_MAX; }},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> numbers;
    std::string want;
    for (int32_t at = 0; at < c.count; ++at) {
      numbers.push_back(c.value(at));
      want += std::to_string(c.value(at)) + " ";
    }
    want += "\n";
    EXPECT_EQ(written(numbers, 0, minimum_capacity), want) << c.name;
    EXPECT_EQ(written(numbers, 0, 4096), want) << c.name << ", larger buffer";
  }
}

// The rows of a matrix, lines of up to four numbers several to a room, each
// as put_number_line writes it, through a buffer of 64 bytes cut anywhere.
TEST(NumberLine, RowsOfAMatrix) {
  struct Case {
    const char* name;
    std::size_t rows, cols;
  };
  const Case cases[] = {{"rows of no numbers", 5, 0}, {"one column", 40, 1},   {"two columns", 300, 2},
                        {"four columns", 90, 4},      {"five columns", 60, 5}, {"one row", 1, 3}};
  for (const Case& c : cases) {
    std::vector<int32_t> numbers;
    std::string want;
    for (std::size_t r = 0; r < c.rows; ++r) {
      for (std::size_t k = 0; k < c.cols; ++k) {
        const std::size_t at = r * c.cols + k;
        const int32_t value = at % 7 == 3    ? -static_cast<int32_t>(at)
                              : at % 11 == 5 ? INT32_MAX
                                             : at % 2 == 0;
        numbers.push_back(value);
        want += std::to_string(value) + " ";
      }
      want += "\n";
    }
    for (const Start& start : {Start{0, 4096}, Start{0, minimum_capacity}, Start{37, minimum_capacity}}) {
      MemoryConsole m;
      bind_memory_console(m, "", 4096, start.capacity);
      put_text(m.console.out, std::string(start.filler, '.'));
      put_number_lines(m.console.out, c.cols == 0 ? nullptr : numbers.data(), c.rows, c.cols);
      flush(m.console.out);
      EXPECT_EQ(m.output, std::string(start.filler, '.') + want)
          << c.name << ", after " << start.filler << " of " << start.capacity << " bytes";
    }
  }
}

TEST(NumberLineDeathTest, NoNumbersForACountStopsACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  MemoryConsole m;
  bind_memory_console(m, "");
  EXPECT_DEATH(put_number_line(m.console.out, nullptr, 3), "numbers != nullptr");
  put_number_line(m.console.out, nullptr, 0);
  flush(m.console.out);
  EXPECT_EQ(m.output, "\n") << "no numbers and no count make an empty line";
}

}  // namespace
