// Turning the key.
#include "core/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "matrix_rows.h"

namespace {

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
