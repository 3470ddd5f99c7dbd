// The fit search, on hand-made cases and against the plain search.
#include "core/search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "matrix_rows.h"
#include "plain_search.h"

namespace {

std::string shown(Placement p) { return std::to_string(p.right) + "," + std::to_string(p.down); }

TEST(FindPlacement, HandMadeCases) {
  struct Case {
    const char* name;
    Rows lock, key;
    Placement want;
  };
  const Case cases[] = {
      {"corner of open cells", {{1, 1, 1}, {1, 0, 0}, {1, 0, 0}}, {{1, 1}, {1, 1}}, {1, 1}},
      {"tall key in an open column", {{1, 0, 1}, {1, 0, 1}}, {{1}, {1}}, {1, 0}},
      {"top before left", {{1, 0}, {0, 1}}, {{1}}, {1, 0}},
      {"empty key cell over a solid 2", {{0, 2, 0}}, {{1, 0}}, {0, 0}},
      {"tooth over a solid 2", {{0, 2, 0}}, {{1, 1}}, {-1, -1}},
      {"key without teeth over any lock", {{2, -1}, {5, 7}}, {{0, 2}, {3, -1}}, {0, 0}},
      {"key as large as the lock, tried once", {{0, 0}, {0, 1}}, {{1, 1}, {1, 1}}, {-1, -1}},
      {"key as large as the lock that fits", {{0, 0}, {0, 1}}, {{1, 1}, {1, 0}}, {0, 0}},
      {"key taller than the lock", {{0, 0, 0}}, {{0}, {0}}, {-1, -1}},
      {"key wider than the lock", {{0}, {0}}, {{0, 0}}, {-1, -1}},
      {"only the last placement fits", {{1, 1, 1}, {1, 1, 0}}, {{1}}, {2, 1}},
  };
  for (const Case& c : cases) {
    const Placement got = find_placement(from_rows(c.lock), from_rows(c.key));
    EXPECT_EQ(shown(got), shown(c.want)) << c.name;
  }
}

TEST(FindPlacement, KeysWithoutCells) {
  struct Case {
    const char* name;
    int32_t lock_rows, lock_cols, key_rows, key_cols;
    Placement want;
  };
  const Case cases[] = {
      {"no rows", 2, 2, 0, 5, {-1, -1}},
      {"no rows, narrow enough", 2, 2, 0, 2, {0, 0}},
      {"no columns", 2, 2, 3, 0, {-1, -1}},
      {"no columns, short enough", 2, 2, 2, 0, {0, 0}},
      {"negative rows widen the range", 2, 2, -3, 2, {0, 0}},
      {"negative columns, too tall", 2, 2, 3, -1, {-1, -1}},
      {"empty lock, empty key", 0, 0, 0, 0, {0, 0}},
      {"most negative sizes", INT32_MAX, 0, INT32_MIN, INT32_MIN, {0, 0}},
      {"most negative lock", INT32_MIN, INT32_MIN, 0, 0, {-1, -1}},
      {"largest key over a lock of no rows", 0, 0, INT32_MAX, 0, {-1, -1}},
      {"too wide, with a row range of 2^31", 3, INT32_MIN, INT32_MIN, 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    const Matrix lock = *make_matrix(c.lock_rows, c.lock_cols);
    const Matrix key = *make_matrix(c.key_rows, c.key_cols);
    EXPECT_EQ(shown(find_placement(lock, key)), shown(c.want)) << c.name;
    EXPECT_EQ(shown(find_placement_by_cells(lock, key)), shown(c.want)) << c.name << ", cell by cell";
  }
}

// Random locks and keys of every shape near the word size, with runs of solid
// cells and values other than 0 and 1, against the plain search.
TEST(FindPlacement, AgreesWithThePlainSearch) {
  std::mt19937 random(20261218);
  const int32_t widths[] = {1, 2, 5, 31, 63, 64, 65, 100, 127, 128, 129, 191, 192, 193};
  auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  for (int round = 0; round < 4000; ++round) {
    const int32_t lock_cols = widths[pick(0, 13)] + pick(-1, 1);
    const int32_t lock_rows = pick(0, 30);
    Matrix lock = *make_matrix(lock_rows, lock_cols);
    const int solid_percent = pick(0, 30);
    for (int32_t r = 0; r < lock_rows; ++r)
      for (int32_t c = 0; c < lock_cols; ++c)
        if (pick(0, 99) < solid_percent) matrix_row(lock, r)[c] = pick(-2, 3) == 0 ? 1 : pick(-2, 3);
    // Keys from empty to the lock's own size, now and then a negative size.
    const int32_t key_rows = pick(0, 9) == 0 ? pick(-3, 0) : pick(1, std::max(1, lock_rows));
    const int32_t key_cols = pick(0, 9) == 0 ? pick(-3, 0) : pick(1, std::max(1, lock_cols));
    Matrix key = *make_matrix(key_rows, key_cols);
    const int tooth_percent = pick(0, 100);
    for (int32_t k = 0; k < key_rows; ++k)
      for (int32_t l = 0; l < key_cols; ++l)
        if (pick(0, 99) < tooth_percent) matrix_row(key, k)[l] = pick(0, 5) == 0 ? pick(-1, 3) : 1;
    const Placement want = plain_find_placement(lock, key);
    ASSERT_EQ(shown(find_placement_by_cells(lock, key)), shown(want)) << "round " << round;
    const Placement got = find_placement(lock, key);
    ASSERT_EQ(shown(got), shown(want)) << "round " << round << ": lock " << lock_rows << "x" << lock_cols
                                       << ", key " << key_rows << "x" << key_cols;
  }
}

}  // namespace
