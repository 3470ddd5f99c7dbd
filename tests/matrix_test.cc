// Making matrices and printing them.
#include "core/matrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "memory_console.h"

namespace {

Matrix filled(int32_t rows, int32_t cols, const std::vector<int32_t>& cells) {
  Matrix m = *make_matrix(rows, cols);
  std::size_t next = 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) matrix_row(m, r)[c] = cells.at(next++);
  return m;
}

// A small buffer also drains midway.
std::string printed(const Matrix& m, std::size_t capacity = minimum_capacity) {
  MemoryConsole console;
  bind_memory_console(console, "", 4096, capacity);
  print_matrix(console.console.out, m);
  flush(console.console.out);
  return console.output;
}

TEST(PrintMatrix, Layout) {
  struct Case {
    const char* name;
    int32_t rows, cols;
    std::vector<int32_t> cells;
    std::string want;
  };
  const Case cases[] = {
      {"two rows, a blank after every number", 2, 3, {0, 1, 0, 1, 1, 1}, "0 1 0 \n1 1 1 \n"},
      {"negative cell", 1, 2, {-5, 3}, "-5 3 \n"},
      {"widths not aligned", 2, 2, {10, 2, 3, 400}, "10 2 \n3 400 \n"},
      {"extreme values", 1, 2, {INT32_MIN, INT32_MAX}, "-2147483648 2147483647 \n"},
      {"four one-digit cells", 1, 4, {0, 9, 1, 5}, "0 9 1 5 \n"},
      {"four and one more", 1, 5, {1, 0, 1, 0, 7}, "1 0 1 0 7 \n"},
      {"eight and three more", 1, 11, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9}, "9 8 7 6 5 4 3 2 1 0 9 \n"},
      {"one-digit cells whose bitwise or passes 9", 1, 4, {8, 3, 8, 6}, "8 3 8 6 \n"},
      {"10 at each place of four",
       2,
       8,
       {10, 1, 1, 1, 1, 10, 1, 1, 1, 1, 10, 1, 1, 1, 1, 10},
       "10 1 1 1 1 10 1 1 \n1 1 10 1 1 1 1 10 \n"},
      {"negative among one-digit cells", 1, 5, {0, 0, -1, 0, 0}, "0 0 -1 0 0 \n"},
      {"the extremes among one-digit cells",
       1,
       6,
       {1, INT32_MIN, 2, 3, INT32_MAX, 4},
       "1 -2147483648 2 3 2147483647 4 \n"},
      {"no rows", 0, 3, {}, ""},
      {"negative rows", -4, 3, {}, ""},
      {"no columns gives empty lines", 3, 0, {}, "\n\n\n"},
      {"negative columns gives empty lines", 3, -7, {}, "\n\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(filled(c.rows, c.cols, c.cells)), c.want) << c.name;
}

TEST(PrintMatrix, RowsLongerThanTheBuffer) {
  // Through buffers of 64 and 4096 bytes, every row is cut into runs at many
  // places.
  struct Case {
    const char* name;
    int32_t rows, cols;
    int32_t (*value)(int32_t r, int32_t c);
  };
  const Case cases[] = {
      {"one-digit cells", 3, 101, [](int32_t r, int32_t c) { return (r + c) % 2; }},
      {"widths from 1 to 11", 2, 97,
       [](int32_t r, int32_t c) { return c % 3 == 0 ? -(c + r) * 22000000 : c % 10; }},
      {"widest cells", 2, 400, [](int32_t, int32_t c) { return c % 2 == 0 ? INT32_MIN : INT32_MAX; }},
  };
  for (const Case& c : cases) {
    Matrix m = *make_matrix(c.rows, c.cols);
    std::string want;
    for (int32_t r = 0; r < c.rows; ++r) {
      for (int32_t col = 0; col < c.cols; ++col) {
        matrix_row(m, r)[col] = c.value(r, col);
        want += std::to_string(c.value(r, col)) + " ";
      }
      want += "\n";
    }
    EXPECT_EQ(printed(m), want) << c.name;
    EXPECT_EQ(printed(m, 4096), want) << c.name << ", larger buffer";
  }
}

TEST(MakeMatrix, KeepsSignedSizesAndZeroFills) {
  const Matrix m = *make_matrix(3, 4);
  EXPECT_EQ(m.rows, 3);
  EXPECT_EQ(m.cols, 4);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(matrix_row(m, r)[c], 0);

  const Matrix negative = *make_matrix(INT32_MIN, -1);
  EXPECT_EQ(negative.rows, INT32_MIN);
  EXPECT_EQ(negative.cols, -1);
  EXPECT_EQ(negative.cells, nullptr);
}

TEST(MakeMatrix, RefusesStorageThatCannotBeIndexed) {
  // 2^31-1 squared cells of 4 bytes is past what one block can hold.
  EXPECT_FALSE(make_matrix(INT32_MAX, INT32_MAX).has_value());
  // Many empty rows need no storage at all.
  EXPECT_TRUE(make_matrix(INT32_MAX, 0).has_value());
}

}  // namespace
