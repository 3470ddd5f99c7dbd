// Making matrices and printing them.
#include "core/matrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory_console.h"
#include "watched_storage.h"

namespace {

Matrix filled(int32_t rows, int32_t cols, const std::vector<int32_t>& cells) {
  Matrix m = *make_matrix(rows, cols);
  std::size_t next = 0;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) matrix_row(m, r)[c] = cells.at(next++);
  return m;
}

// A small buffer also drains midway.
std::string printed(const Matrix& m) {
  MemoryConsole console;
  bind_memory_console(console, "", 4096, minimum_capacity);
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
  // The text of each row is the number line's; what is the matrix's own is
  // where each row starts and how many lines there are.
  const Case cases[] = {
      {"two rows, a blank after every number", 2, 3, {0, 1, 0, 1, 1, 1}, "0 1 0 \n1 1 1 \n"},
      {"widths not aligned", 2, 2, {10, 2, 3, 400}, "10 2 \n3 400 \n"},
      {"rows past the buffer's 64 bytes",
       3,
       4,
       {INT32_MIN, -1, INT32_MIN, -1, 1, 0, 0, 1, INT32_MAX, 9, 10, 0},
       "-2147483648 -1 -2147483648 -1 \n1 0 0 1 \n2147483647 9 10 0 \n"},
      {"no rows", 0, 3, {}, ""},
      {"negative rows", -4, 3, {}, ""},
      {"no columns gives empty lines", 3, 0, {}, "\n\n\n"},
      {"negative columns gives empty lines", 3, -7, {}, "\n\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(filled(c.rows, c.cols, c.cells)), c.want) << c.name;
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

// The tests' storage counts what a matrix holds, and refuses the request it
// is told to: the storage tests of the search and the dialogue rest on both.
TEST(MakeMatrix, StorageIsCountedAndARefusedRequestRefusesTheMatrix) {
  watch_storage();
  {
    const std::optional<Matrix> m = make_matrix(3, 5);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(storage_figures().held_bytes, 3 * 5 * 4);
  }
  const StorageFigures figures = storage_figures();
  EXPECT_EQ(figures.requests, 1);
  EXPECT_EQ(figures.held_bytes, 0);
  EXPECT_EQ(figures.peak_bytes, 3 * 5 * 4);

  watch_storage({.refuse_at = 2});
  EXPECT_TRUE(make_matrix(2, 2).has_value());
  EXPECT_FALSE(make_matrix(2, 2).has_value());
  EXPECT_TRUE(make_matrix(2, 2).has_value());
  EXPECT_EQ(storage_figures().refused, 1);

  watch_storage({.refuse_at = 1, .refuse_the_rest = true});
  EXPECT_FALSE(make_matrix(1, 1).has_value());
  EXPECT_FALSE(make_matrix(1, 1).has_value());
  watch_storage();
  EXPECT_TRUE(make_matrix(1, 1).has_value());
}

TEST(MatrixDeathTest, RowsOutsideTheMatrixStopACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  Matrix m = *make_matrix(2, 3);
  EXPECT_DEATH(matrix_row(m, -1), "r >= 0");
  EXPECT_DEATH(matrix_row(m, 2), "r < m.rows");
  EXPECT_DEATH(matrix_row(static_cast<const Matrix&>(m), 2), "r < m.rows");
  // Sizes set by hand over no storage.
  Matrix unstored;
  unstored.rows = 2;
  unstored.cols = 3;
  EXPECT_DEATH(matrix_row(unstored, 0), "m.cells");
}

}  // namespace
