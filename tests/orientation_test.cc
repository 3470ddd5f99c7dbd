// Turning the key.
#include "core/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "matrix_rows.h"

namespace {

// Turns small keys written out by hand and larger generated ones, and checks that the rotated
// copies, the turned sizes and the cell reader agree on where a cell lands. The literal keys pin
// the results to known rows. The large keys only compare the copies with turned_cell, so they lean
// on the literal cases to show that turned_cell itself is right. The remaining tests cover indices
// outside the turned key and sizes that hold no cells.
TEST(Rotate, NonSquareKey) {
  const Matrix key = from_rows({{1, 2, 3}, {4, 5, 6}});
  const Matrix turned_90 = *rotate_90(key);
  const Matrix turned_180 = *rotate_180(key);
  const Matrix turned_270 = *rotate_270(key);
  EXPECT_EQ(turned_90.rows, 3);
  EXPECT_EQ(turned_90.cols, 2);
  // The turn is clockwise: cell [i][j] of the copy is key[rows - 1 - j][i], so [0][0] comes from
  // key[1][0], which is 4, and the bottom row becomes the left column.
  EXPECT_EQ(to_rows(turned_90), (Rows{{4, 1}, {5, 2}, {6, 3}}));
  EXPECT_EQ(to_rows(turned_180), (Rows{{6, 5, 4}, {3, 2, 1}}));
  EXPECT_EQ(to_rows(turned_270), (Rows{{3, 6}, {2, 5}, {1, 4}}));
  EXPECT_EQ(to_rows(key), (Rows{{1, 2, 3}, {4, 5, 6}})) << "the key itself is left as it was";
}

TEST(Rotate, EveryCellValueIsKept) {
  // Only the cells equal to 1 are teeth, but a turned copy is shown as it is:
  // negative cells, zeros and the extremes go into it unchanged.
  struct Case {
    const char* name;
    Rows key, want_90, want_180, want_270;
  };
  const Case cases[] = {
      {"a tooth beside a negative cell", {{1, -1}}, {{1}, {-1}}, {{-1, 1}}, {{-1}, {1}}},
      {"negatives, zeros and the extremes",
       {{-1, 0, INT32_MIN}, {0, INT32_MAX, -7}},
       {{0, -1}, {INT32_MAX, 0}, {-7, INT32_MIN}},
       {{-7, INT32_MAX, 0}, {INT32_MIN, 0, -1}},
       {{INT32_MIN, -7}, {0, INT32_MAX}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    const Matrix key = from_rows(c.key);
    const struct {
      Orientation turn;
      std::optional<Matrix> turned;
      const Rows& want;
    } turns[] = {{Orientation::turned_90, rotate_90(key), c.want_90},
                 {Orientation::turned_180, rotate_180(key), c.want_180},
                 {Orientation::turned_270, rotate_270(key), c.want_270}};
    for (const auto& t : turns) {
      const int degrees = static_cast<int>(t.turn);
      // Stops here on an empty optional, because the next line dereferences it.
      ASSERT_TRUE(t.turned) << c.name << ", " << degrees;
      EXPECT_EQ(to_rows(*t.turned), t.want) << c.name << ", turned by " << degrees;
      // The search reads turned keys in place, cell by cell, the same way.
      for (int32_t i = 0; i < turned_rows(key, t.turn); ++i)
        for (int32_t j = 0; j < turned_cols(key, t.turn); ++j)
          EXPECT_EQ(turned_cell(key, t.turn, i, j), t.want[i][j])
              << c.name << ", turned by " << degrees << ", cell " << i << "," << j;
    }
    EXPECT_EQ(to_rows(key), c.key) << c.name << ": the key itself is left as it was";
  }
}

TEST(Rotate, KeysOfManyRowsAndColumnsKeepEveryCellInItsTurnedPlace) {
  // Larger than the squares the copy is filled by, on neither side a
  // multiple of them, with a corner of zeros and a negative cell or two.
  struct Case {
    const char* name;
    int32_t rows, cols;
  };
  const Case cases[] = {{"tall", 70, 45}, {"wide", 33, 97}, {"one column", 65, 1}};
  for (const Case& c : cases) {
    Matrix key = *make_matrix(c.rows, c.cols);
    // The formula gives values from -1 to 3: cell [0][0] is -1, and [0][1] is 7 % 5 - 1 = 1, a
    // tooth. Only the tall key reaches the corner of zeros, since the wide one ends at row 32 and
    // the single column at column 0.
    for (int32_t i = 0; i < c.rows; ++i)
      for (int32_t j = 0; j < c.cols; ++j)
        matrix_row(key, i)[j] = i >= 40 && j >= 20 ? 0 : (i * 131 + j * 7) % 5 - 1;
    const struct {
      Orientation turn;
      std::optional<Matrix> turned;
    } turns[] = {{Orientation::turned_90, rotate_90(key)},
                 {Orientation::turned_180, rotate_180(key)},
                 {Orientation::turned_270, rotate_270(key)}};
    for (const auto& t : turns) {
      ASSERT_TRUE(t.turned) << c.name;
      // The sizes are settled before the loops, which run over the copy's own rows and columns and
      // would otherwise ask turned_cell for cells outside the key.
      ASSERT_EQ(t.turned->rows, turned_rows(key, t.turn)) << c.name;
      ASSERT_EQ(t.turned->cols, turned_cols(key, t.turn)) << c.name;
      for (int32_t i = 0; i < t.turned->rows; ++i)
        for (int32_t j = 0; j < t.turned->cols; ++j)
          ASSERT_EQ(matrix_row(*t.turned, i)[j], turned_cell(key, t.turn, i, j))
              << c.name << ", turned by " << static_cast<int>(t.turn) << ", cell " << i << "," << j;
    }
  }
}

TEST(TurnedCellDeathTest, CellsOutsideTheTurnedKeyStopACheckedBuild) {
#ifdef NDEBUG
  // The skip returns from the test, so the calls below, which would then read out of range without
  // dying, are not run.
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  // 2 x 3 as entered, 3 x 2 turned by 90 or 270 degrees.
  const Matrix key = from_rows({{1, 2, 3}, {4, 5, 6}});
  // Each index is the first one past an edge: turned by 90 the rows are 0 to 2, so 3 is outside.
  // The text is matched against what the failed assertion prints, which ties the death to that one
  // check.
  EXPECT_DEATH(turned_cell(key, Orientation::turned_90, 3, 0), "i < turned_rows");
  EXPECT_DEATH(turned_cell(key, Orientation::turned_270, 0, 2), "j < turned_cols");
  EXPECT_DEATH(turned_cell(key, Orientation::turned_180, 0, -1), "j >= 0");
  EXPECT_DEATH(turned_cell(key, Orientation::as_entered, 2, 0), "i < turned_rows");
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
    // Sizes are swapped as given and not raised to zero: 5 by INT32_MIN must come back as
    // INT32_MIN by 5.
    EXPECT_EQ(turned_90.rows, c.cols) << c.name;
    EXPECT_EQ(turned_90.cols, c.rows) << c.name;
    EXPECT_EQ(turned_180.rows, c.rows) << c.name;
    EXPECT_EQ(turned_180.cols, c.cols) << c.name;
    EXPECT_EQ(turned_270.rows, c.cols) << c.name;
    EXPECT_EQ(turned_270.cols, c.rows) << c.name;
  }
}

}  // namespace
