// Turning the key.
#include "core/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Rows = std::vector<std::vector<int32_t>>;

Matrix from_rows(const Rows& rows) {
  Matrix m = *make_matrix(static_cast<int32_t>(rows.size()),
                          rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()));
  for (int32_t r = 0; r < m.rows; ++r)
    for (int32_t c = 0; c < m.cols; ++c) matrix_row(m, r)[c] = rows[r][c];
  return m;
}

Rows to_rows(const Matrix& m) {
  Rows rows;
  for (int32_t r = 0; r < m.rows; ++r) rows.emplace_back(matrix_row(m, r), matrix_row(m, r) + m.cols);
  return rows;
}

TEST(Rotate, NonSquareKey) {
  const Matrix key = from_rows({{1, 2, 3}, {4, 5, 6}});
  const Matrix turned_90 = *rotate_90(key);
  const Matrix turned_180 = *rotate_180(key);
  const Matrix turned_270 = *rotate_270(key);
  EXPECT_EQ(turned_90.rows, 3);
  EXPECT_EQ(turned_90.cols, 2);
  EXPECT_EQ(to_rows(turned_90), (Rows{{4, 1}, {5, 2}, {6, 3}}));
  EXPECT_EQ(to_rows(turned_180), (Rows{{6, 5, 4}, {3, 2, 1}}));
  EXPECT_EQ(to_rows(turned_270), (Rows{{3, 6}, {2, 5}, {1, 4}}));
  EXPECT_EQ(to_rows(key), (Rows{{1, 2, 3}, {4, 5, 6}})) << "the key itself is left as it was";
}

TEST(Rotate, SizesWithoutCells) {
  struct Case {
    const char* name;
    int32_t rows, cols;
  };
  const Case cases[] = {{"no rows", 0, 2},
                        {"no columns", 2, 0},
                        {"negative rows", -3, 2},
                        {"most negative columns", 5, INT32_MIN}};
  for (const Case& c : cases) {
    const Matrix key = *make_matrix(c.rows, c.cols);
    const Matrix turned_90 = *rotate_90(key);
    const Matrix turned_180 = *rotate_180(key);
    const Matrix turned_270 = *rotate_270(key);
    EXPECT_EQ(turned_90.rows, c.cols) << c.name;
    EXPECT_EQ(turned_90.cols, c.rows) << c.name;
    EXPECT_EQ(turned_180.rows, c.rows) << c.name;
    EXPECT_EQ(turned_180.cols, c.cols) << c.name;
    EXPECT_EQ(turned_270.rows, c.cols) << c.name;
    EXPECT_EQ(turned_270.cols, c.rows) << c.name;
  }
}

}  // namespace
