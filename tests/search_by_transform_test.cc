// The search by transform against the plain search, on one thread and on
// four at once, and its rounding on the largest locks the tests can build.
#include "core/search/search_by_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/orientation.h"
#include "core/search/folded_transform.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "core/search/transform_key_rows.h"
#include "plain_search.h"
#include "text/storage.h"
#include "transform/fourier.h"
#include "watched_storage.h"

namespace {

std::string shown(Placement p) { return std::to_string(p.right) + "," + std::to_string(p.down); }
std::string shown(std::optional<Placement> p) { return p ? shown(*p) : "nothing"; }

constexpr Orientation turns[] = {Orientation::as_entered, Orientation::turned_90, Orientation::turned_180,
                                 Orientation::turned_270};

Matrix turned_copy(const Matrix& key, Orientation turn) {
  switch (turn) {
    case Orientation::turned_90:
      return *rotate_90(key);
    case Orientation::turned_180:
      return *rotate_180(key);
    case Orientation::turned_270:
      return *rotate_270(key);
    default:
      return *rotate_180(*rotate_180(key));
  }
}

// The plain search from row offset `start` on: on the lock without its
// first `start` rows.
Placement plain_from(const Matrix& lock, const Matrix& turned, int64_t start) {
  if (start >= lock.rows) return {};
  Matrix below = *make_matrix(lock.rows - static_cast<int32_t>(start), lock.cols);
  for (int32_t r = 0; r < below.rows; ++r)
    for (int32_t c = 0; c < lock.cols; ++c)
      matrix_row(below, r)[c] = matrix_row(lock, r + static_cast<int32_t>(start))[c];
  Placement p = plain_find_placement(below, turned);
  if (p.down >= 0) p.down += static_cast<int32_t>(start);
  return p;
}

// Cells from `values`, mostly the first.
Matrix random_matrix(int32_t rows, int32_t cols, const std::vector<int32_t>& values, double first_share,
                     std::mt19937& random) {
  std::uniform_real_distribution<double> share(0, 1);
  std::uniform_int_distribution<std::size_t> other(1, values.size() - 1);
  Matrix m = *make_matrix(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      matrix_row(m, r)[c] = share(random) < first_share ? values[0] : values[other(random)];
  return m;
}

bool has_tooth(const Matrix& key) {
  for (int32_t r = 0; r < key.rows; ++r)
    for (int32_t c = 0; c < key.cols; ++c)
      if (matrix_row(key, r)[c] == 1) return true;
  return false;
}

// Sizes of 2, 3 and 5 only, and sizes the grid must pad.
constexpr int32_t sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 25, 31, 97};

TEST(SearchByTransform, RandomLocksAndKeysAgainstThePlainSearch) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(0, std::size(sizes) - 1);
  for (int trial = 0; trial < 600; ++trial) {
    const int32_t lock_rows = sizes[size(random)], lock_cols = sizes[size(random)];
    const int32_t key_rows = std::uniform_int_distribution<int32_t>(1, std::min(lock_rows, 9))(random);
    const int32_t key_cols = std::uniform_int_distribution<int32_t>(1, std::min(lock_cols, 9))(random);
    // Open cells (0) most often, and solid ones of other values than 1.
    const Matrix lock =
        random_matrix(lock_rows, lock_cols, {0, 1, 2, -3, 7, INT32_MIN}, 0.85 + 0.1 * (trial % 2), random);
    Matrix key = random_matrix(key_rows, key_cols, {0, 1, 2, -1, 5}, 0.6, random);
    if (!has_tooth(key)) matrix_row(key, key_rows / 2)[key_cols / 2] = 1;
    SharedLock shared;
    for (Orientation turn : turns) {
      const Matrix turned = turned_copy(key, turn);
      if (turned.rows > lock.rows || turned.cols > lock.cols) continue;
      // The first search of each orientation takes the counts of its pair,
      // from whichever start; the others make their own.
      std::vector<int64_t> starts = {0, 1, lock_rows / 2, lock_rows - turned.rows};
      if (trial % 2 == 1) std::reverse(starts.begin(), starts.end());
      for (int64_t start : starts) {
        const std::string name = "trial " + std::to_string(trial) + ", lock " + std::to_string(lock_rows) +
                                 " x " + std::to_string(lock_cols) + ", key " + std::to_string(key_rows) +
                                 " x " + std::to_string(key_cols) + ", turned " +
                                 std::to_string(static_cast<int>(turn)) + ", from " + std::to_string(start);
        ASSERT_EQ(shown(search_by_transform(lock, key, turn, start, shared)),
                  shown(plain_from(lock, turned, start)))
            << name;
      }
    }
  }
}

TEST(SearchByTransform, HandMadeCases) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> lock, key;
    Orientation turn;
    int64_t start;
    Placement want;
  };
  const Case cases[] = {
      {"top before left", {{1, 0}, {0, 1}}, {{1}}, Orientation::as_entered, 0, {1, 0}},
      {"from row 1", {{1, 0}, {0, 1}}, {{1}}, Orientation::as_entered, 1, {0, 1}},
      {"start past the last row offset", {{0, 0}, {0, 0}}, {{1}, {1}}, Orientation::as_entered, 1, {-1, -1}},
      {"key as large as the lock", {{0, 0}, {0, 5}}, {{1, 1}, {1, 0}}, Orientation::as_entered, 0, {0, 0}},
      {"turned 90 into a row", {{0, 0, 0}, {1, 1, 1}}, {{1}, {1}, {1}}, Orientation::turned_90, 0, {0, 0}},
      {"turned 180, empty cell over solid", {{-1, 0}}, {{1, 2}}, Orientation::turned_180, 0, {0, 0}},
      {"turned 270, nothing fits", {{0, 1}}, {{1}, {1}}, Orientation::turned_270, 0, {-1, -1}},
      {"only the last placement", {{1, 1, 1}, {1, 1, 0}}, {{1}}, Orientation::as_entered, 0, {2, 1}},
  };
  for (const Case& c : cases) {
    Matrix lock = *make_matrix(static_cast<int32_t>(c.lock.size()), static_cast<int32_t>(c.lock[0].size()));
    Matrix key = *make_matrix(static_cast<int32_t>(c.key.size()), static_cast<int32_t>(c.key[0].size()));
    for (int32_t r = 0; r < lock.rows; ++r)
      for (int32_t col = 0; col < lock.cols; ++col) matrix_row(lock, r)[col] = c.lock[r][col];
    for (int32_t r = 0; r < key.rows; ++r)
      for (int32_t col = 0; col < key.cols; ++col) matrix_row(key, r)[col] = c.key[r][col];
    SharedLock shared;
    EXPECT_EQ(shown(search_by_transform(lock, key, c.turn, c.start, shared)), shown(c.want)) << c.name;
  }
}

// Four searches at once on one SharedLock: the first makes the lock's
// transform, the others wait for it; each gives what it gives alone.
TEST(SearchByTransform, FourThreadsOnOneSharedLock) {
  // Each orientation the key fits in, on a thread of its own.
  const auto check = [](const Matrix& lock, const Matrix& key, const std::string& name) {
    std::vector<int> fitting;
    for (int i = 0; i < 4; ++i)
      if (turned_rows(key, turns[i]) <= lock.rows && turned_cols(key, turns[i]) <= lock.cols)
        fitting.push_back(i);
    std::optional<Placement> alone[4], together[4];
    for (int i : fitting) {
      SharedLock own;
      alone[i] = search_by_transform(lock, key, turns[i], 0, own);
    }
    SharedLock shared;
    std::vector<std::thread> threads;
    for (int i : fitting)
      threads.emplace_back([&, i] { together[i] = search_by_transform(lock, key, turns[i], 0, shared); });
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(lock_transform_made(shared)) << name;
    for (int i : fitting) {
      EXPECT_EQ(shown(together[i]), shown(alone[i])) << name << ", orientation " << i;
      EXPECT_EQ(shown(alone[i]), shown(plain_from(lock, turned_copy(key, turns[i]), 0)))
          << name << ", orientation " << i;
    }
  };
  std::mt19937 random(11);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t side = 20 + trial;
    const Matrix lock = random_matrix(side, side + 7, {0, 1, 3}, 0.9, random);
    const Matrix key = random_matrix(4 + trial % 3, 3, {0, 1}, 0.7, random);
    if (has_tooth(key)) check(lock, key, "trial " + std::to_string(trial));
  }
  // Folded grids: of one row, where one pair of orientations fits, and of
  // two columns, where both do.
  for (int trial = 0; trial < 4; ++trial) {
    const bool one_row = trial % 2 == 0;
    const Matrix lock =
        one_row ? random_matrix(1, 40000, {0, 1}, 0.9, random) : random_matrix(40000, 2, {0, 1}, 0.9, random);
    Matrix key =
        one_row ? random_matrix(1, 6000, {0, 1}, 0.998, random) : random_matrix(2, 2, {0, 1}, 0.7, random);
    matrix_row(key, 0)[0] = 1;
    check(lock, key, "folded, trial " + std::to_string(trial));
  }
}

// The spectra, written whole as soon as they are taken, are taken as dense
// storage, which the program advises the system of (large pages): the
// lock's, and the counts of each pair of orientations, each with room for
// either pair's, so that one given back serves the next.
std::vector<std::size_t> advised_blocks;
std::vector<std::uintptr_t> advised_starts;

void note_advised(void* block, std::size_t bytes) {
  ASSERT_NE(block, nullptr);
  advised_blocks.push_back(bytes);
  advised_starts.push_back(reinterpret_cast<std::uintptr_t>(block));
}

TEST(SearchByTransform, SpectraAreTakenAsDenseStorage) {
  std::mt19937 random(9);
  const Matrix lock = random_matrix(90, 70, {0, 1}, 0.7, random);
  const Matrix key = random_matrix(30, 20, {0, 1}, 0.5, random);
  advised_blocks.clear();
  set_dense_storage_advice(note_advised);
  SharedLock shared;
  for (Orientation turn : turns) search_by_transform(lock, key, turn, 0, shared);
  set_dense_storage_advice(nullptr);
  const FourierGrid& grid = shared.grid;
  const auto bytes = [&](int64_t rows) { return spectrum_doubles(grid, rows) * sizeof(double); };
  // 90 x 70 on a grid of 90 x 72: 61 row offsets as entered and turned 180,
  // 71 turned 90 and 270, so room for 71 rows. The counts as entered, given
  // back once searched, are the first of turned 90's; those turned 180 are
  // still held then.
  const std::vector<std::size_t> want = {bytes(grid.rows), bytes(71), bytes(71), bytes(71)};
  EXPECT_EQ(advised_blocks, want);
  advised_blocks.clear();
  SharedLock again;
  search_by_transform(lock, key, Orientation::as_entered, 0, again);
  EXPECT_TRUE(advised_blocks.empty()) << "no advice once the program has none";
}

// A dense block of a large page or more, where the system is advised,
// starts on a large page, its whole large pages advised, all of it
// writable and released whole; a smaller one is advised as it lies.
TEST(SearchByTransform, LargeDenseBlocksFillWholeLargePages) {
  advised_blocks.clear();
  advised_starts.clear();
  set_dense_storage_advice(note_advised);
  watch_storage();
  for (std::size_t bytes : {large_page_bytes, large_page_bytes + 8, 3 * large_page_bytes - 8}) {
    Storage<double> block = dense_storage<double>(bytes / sizeof(double));
    ASSERT_TRUE(block);
    std::fill(block.get(), block.get() + bytes / sizeof(double), 1.0);
    ASSERT_EQ(advised_starts.back(), reinterpret_cast<std::uintptr_t>(block.get()));
    EXPECT_EQ(advised_starts.back() % large_page_bytes, 0u) << bytes;
    EXPECT_EQ(advised_blocks.back(), bytes / large_page_bytes * large_page_bytes);
  }
  {
    const Storage<double> small = dense_storage<double>(1000);
    ASSERT_TRUE(small);
    EXPECT_EQ(advised_starts.back(), reinterpret_cast<std::uintptr_t>(small.get()));
    EXPECT_EQ(advised_blocks.back(), 1000 * sizeof(double));
  }
  // A count whose bytes, with the large page more, pass what a size holds
  // is refused, not wrapped round to a small block. (Only one that the
  // tests' allocator refuses before asking the C library, which under the
  // address sanitizer stops the program on such a size.)
  EXPECT_FALSE(dense_storage<double>(static_cast<std::size_t>(-1) / sizeof(double)));
  EXPECT_EQ(storage_figures().held_bytes, 0);
  set_dense_storage_advice(nullptr);
  watch_storage();
}

// Once the first of a pair of orientations has made the counts of both,
// the second goes to the transform at once, from row offset 0, for a call's
// cost; a search of it again, its counts taken, chooses as any other. The
// answers are the plain search's either way.
TEST(SearchByTransform, TheSecondOfAPairTakesTheCountsMadeWithTheFirst) {
  std::mt19937 random(13);
  const Orientation pairs[][2] = {{Orientation::as_entered, Orientation::turned_180},
                                  {Orientation::turned_90, Orientation::turned_270}};
  for (int trial = 0; trial < 20; ++trial) {
    const Matrix lock = random_matrix(60, 50, {0, 1, 5}, 0.9, random);
    Matrix key = random_matrix(8, 6, {0, 1}, 0.6, random);
    if (!has_tooth(key)) matrix_row(key, 0)[0] = 1;
    for (const auto& pair : pairs) {
      const std::string name =
          "trial " + std::to_string(trial) + ", turned " + std::to_string(static_cast<int>(pair[1]));
      SharedLock shared;
      EXPECT_FALSE(pair_counts_waiting(key, pair[1], shared)) << name;
      search_with_choices(lock, key, pair[0], shared, {.transform = TransformUse::at_once});
      ASSERT_TRUE(pair_counts_waiting(key, pair[1], shared)) << name;
      const std::string want = shown(plain_from(lock, turned_copy(key, pair[1]), 0));
      SearchReport report;
      EXPECT_EQ(shown(search_with_choices(lock, key, pair[1], shared, {}, &report)), want) << name;
      EXPECT_EQ(report.answered_by, SearchKind::transform) << name;
      ASSERT_EQ(report.handover_count, 1u) << name;
      EXPECT_EQ(report.handovers[0].from, SearchKind::none) << name;
      EXPECT_EQ(report.handovers[0].next_down, 0) << name;
      EXPECT_EQ(report.work, transform_cost(lock.rows, lock.cols, true)) << name;
      EXPECT_FALSE(pair_counts_waiting(key, pair[1], shared)) << name;
      EXPECT_EQ(shown(search_with_choices(lock, key, pair[1], shared, {})), want) << name << ", again";
      // Left by the second before they are made: the first makes its own
      // alone, and the second, searched after all, makes its own too.
      SharedLock alone;
      leave_pair_counts(alone, pair[1]);
      watch_storage();
      search_with_choices(lock, key, pair[0], alone, {.transform = TransformUse::at_once});
      const int64_t requests = storage_figures().requests;
      EXPECT_FALSE(pair_counts_waiting(key, pair[1], alone)) << name << ", left";
      EXPECT_EQ(shown(search_with_choices(lock, key, pair[1], alone, {})), want) << name << ", left";
      SharedLock both;
      watch_storage();
      search_with_choices(lock, key, pair[0], both, {.transform = TransformUse::at_once});
      EXPECT_EQ(storage_figures().requests, requests + 1) << name << ": the second's spectrum, left out";
      watch_storage();
    }
  }
}

// The key's rows, transformed once for each pair of orientations 180
// degrees apart, serve the key that made them: a search of another key on
// the same SharedLock makes its own, whichever orientation made them first;
// on a folded grid too, where a key that does not fit turned 90 degrees
// has its rows made once for the pair it fits in.
TEST(SearchByTransform, AnotherKeyOnOneSharedLockMakesItsOwnRows) {
  struct Case {
    const char* name;
    int32_t lock_rows, lock_cols, key_rows, key_cols;
    double open_share;
    int trials;
  };
  const Case cases[] = {{"a grid", 24, 31, 5, 4, 0.8, 30}, {"a folded grid", 1, 40000, 1, 40, 0.85, 4}};
  std::mt19937 random(5);
  for (const Case& c : cases)
    for (int trial = 0; trial < c.trials; ++trial) {
      const Matrix lock = random_matrix(c.lock_rows, c.lock_cols, {0, 1}, c.open_share, random);
      const Matrix first = random_matrix(c.key_rows, c.key_cols, {0, 1}, 0.6, random);
      const Matrix other = random_matrix(c.key_rows, c.key_cols, {0, 1}, 0.6, random);
      if (!has_tooth(first) || !has_tooth(other)) continue;
      SharedLock shared;
      for (int i = 0; i < 4; ++i) {
        const Orientation turn = turns[i], other_turn = turns[(i + 2) % 4];
        const Matrix turned = turned_copy(other, other_turn);
        if (turned.rows > lock.rows || turned.cols > lock.cols) continue;
        ASSERT_TRUE(search_by_transform(lock, first, turn, 0, shared)) << c.name << ", trial " << trial;
        EXPECT_EQ(shown(search_by_transform(lock, other, other_turn, 0, shared)),
                  shown(plain_from(lock, turned, 0)))
            << c.name << ", trial " << trial << ", the other key turned " << static_cast<int>(other_turn);
      }
    }
}

// Grids with a side past the cache's reach and few rows or columns are
// folded: their answers are the plain search's, from any start, where the
// fit is the first placement, the last, or none.
TEST(SearchByTransform, FoldedGridsAgainstThePlainSearch) {
  struct Case {
    const char* name;
    int32_t lock_rows, lock_cols, key_rows, key_cols;
    double open_share;
  };
  const Case cases[] = {
      {"one row", 1, 40000, 1, 300, 0.97},
      {"one row, few fits", 1, 40000, 1, 40, 0.8},
      {"two columns", 40000, 2, 200, 2, 0.995},
      {"two columns, few fits", 40000, 2, 20, 2, 0.9},
      {"three columns", 33000, 3, 50, 2, 0.99},
      {"key as wide as the lock", 34000, 2, 30, 2, 0.995},
      {"one row, key of one cell", 1, 50000, 1, 1, 0.5},
      // Keys that fit turned a quarter: their turned rows lie across the
      // key's own.
      {"three columns, square key", 33000, 3, 3, 3, 0.9},
      {"two columns, key of 2 x 2", 40000, 2, 2, 2, 0.8},
  };
  std::mt19937 random(5);
  for (const Case& c : cases) {
    ASSERT_TRUE(transform_sides(c.lock_rows, c.lock_cols).folded) << c.name;
    for (int trial = 0; trial < 3; ++trial) {
      const Matrix lock = random_matrix(c.lock_rows, c.lock_cols, {0, 1, 2, -7}, c.open_share, random);
      Matrix key = random_matrix(c.key_rows, c.key_cols, {0, 1, 3}, 0.5 + 0.2 * trial, random);
      if (!has_tooth(key)) matrix_row(key, 0)[0] = 1;
      SharedLock shared;
      for (Orientation turn : turns) {
        const Matrix turned = turned_copy(key, turn);
        if (turned.rows > lock.rows || turned.cols > lock.cols) continue;
        const int64_t last = lock.rows - turned.rows;
        for (int64_t start : {int64_t{0}, int64_t{1}, last / 2, last, last + 1}) {
          const std::string name = std::string(c.name) + ", trial " + std::to_string(trial) + ", turned " +
                                   std::to_string(static_cast<int>(turn)) + ", from " + std::to_string(start);
          ASSERT_EQ(shown(search_by_transform(lock, key, turn, start, shared)),
                    shown(plain_from(lock, turned, start)))
              << name;
        }
      }
    }
  }
  // A fit only at the last placement, and one at the first.
  Matrix lock = *make_matrix(1, 40000), key = *make_matrix(1, 2);
  for (int32_t c = 0; c < lock.cols - 2; ++c) matrix_row(lock, 0)[c] = 1;
  matrix_row(key, 0)[0] = matrix_row(key, 0)[1] = 1;
  SharedLock shared;
  EXPECT_EQ(shown(search_by_transform(lock, key, Orientation::as_entered, 0, shared)), "39998,0");
  EXPECT_EQ(shown(search_by_transform(lock, key, Orientation::turned_180, 0, shared)), "39998,0");
  matrix_row(lock, 0)[0] = matrix_row(lock, 0)[1] = 0;
  SharedLock again;
  EXPECT_EQ(shown(search_by_transform(lock, key, Orientation::as_entered, 0, again)), "0,0");
  // One open cell, at column 0, in a lock of 7 columns, which the grid's
  // rows are no multiple of: the walk along a grid row reaches it just as
  // its column offset passes the lock's last column and starts again at 0.
  Matrix tall = *make_matrix(33000, 7), tooth = *make_matrix(1, 1);
  ASSERT_TRUE(transform_sides(tall.rows, tall.cols).folded);
  ASSERT_NE(transform_sides(tall.rows, tall.cols).rows % 7, 0);
  matrix_row(tooth, 0)[0] = 1;
  for (int32_t r = 0; r < tall.rows; ++r) std::fill_n(matrix_row(tall, r), tall.cols, 1);
  for (int32_t down : {20000, 32999}) {
    matrix_row(tall, down)[0] = 0;
    SharedLock one_open;
    EXPECT_EQ(shown(search_by_transform(tall, tooth, Orientation::as_entered, 0, one_open)),
              "0," + std::to_string(down));
    matrix_row(tall, down)[0] = 1;
  }
}

// The transform's storage in a run of four searches at once, the first
// making the lock's spectrum: within what the bound with the transform
// leaves past the bound without it, 10 times the cells' storage plus 48
// MiB, on the grids of one row, of two columns very tall, and square.
TEST(SearchByTransform, StorageOfFourCallsStaysWithinTheBound) {
  struct Case {
    const char* name;
    int32_t lock_rows, lock_cols, key_rows, key_cols;
  };
  const Case cases[] = {{"one row", 1, 2000000, 1, 1000000},
                        {"two columns, very tall", 1000000, 2, 500000, 2},
                        {"square", 2000, 2000, 1000, 1000}};
  std::mt19937 random(3);
  for (const Case& c : cases) {
    const Matrix lock = random_matrix(c.lock_rows, c.lock_cols, {0, 1}, 0.75, random);
    const Matrix key = random_matrix(c.key_rows, c.key_cols, {0, 1}, 0.5, random);
    const int64_t cells = cell_bytes * (int64_t{lock.rows} * lock.cols + int64_t{key.rows} * key.cols);
    SharedLock shared;
    watch_storage();
    const std::optional<Placement> first = search_by_transform(lock, key, Orientation::as_entered, 0, shared);
    const int64_t making = storage_figures().peak_bytes;
    watch_storage();
    const std::optional<Placement> second =
        search_by_transform(lock, key, Orientation::turned_180, 0, shared);
    const int64_t call = storage_figures().peak_bytes;
    ASSERT_TRUE(first && second) << c.name;
    const int64_t bound =
        (transform_storage_ratio - storage_ratio) * cells + transform_storage_slack - storage_slack;
    // Four at once: the first makes the lock's spectrum and its pair's
    // counts, the first of the other pair makes that pair's (as much, the
    // lock's spectrum aside), and each second takes what its call needs
    // beside its counts.
    const int64_t lock_spectrum =
        static_cast<int64_t>(spectrum_doubles(shared.grid, shared.grid.rows) * sizeof(double));
    ASSERT_EQ(searches_at_once, 4);
    EXPECT_LE(2 * making - lock_spectrum + 2 * call, bound)
        << c.name << ": a call making the lock's spectrum and its pair's counts " << making
        << ", the second of a pair " << call;
  }
}

TEST(SearchByTransform, CostOfACall) {
  EXPECT_GT(transform_cost(3000, 3000, false), transform_cost(3000, 3000, true));
  EXPECT_GT(transform_cost(3000, 3000, true), transform_cost(1500, 1500, true));
  EXPECT_GT(transform_cost(1, 1, true), 0);
  // Padded to 3072 x 3072: the cost is the grid's.
  EXPECT_EQ(transform_cost(3001, 3001, true), transform_cost(3072, 3072, true));
  // A side past the cache's reach costs twice a point and level.
  auto per_point_and_level = [](int64_t cols) {
    const int64_t levels = std::bit_width(uint64_t{20 - 1}) +
                           std::bit_width(static_cast<uint64_t>(cols - 1)) + transform_point_levels;
    return static_cast<double>(transform_cost(20, cols, true)) / static_cast<double>(20 * cols * levels);
  };
  const double within = per_point_and_level(transform_cache_points);
  EXPECT_NEAR(per_point_and_level(fourier_size(transform_cache_points + 1)), 2 * within, 1e-6 * within);
}

// A search counts for the lock's transform its share of the orientations
// that fit where the grid is within the cache's reach, the whole past it,
// and nothing once it is made.
TEST(SearchByTransform, ShareOfTheLocksTransform) {
  const int64_t square = transform_cost(750, 750, true);
  EXPECT_EQ(transform_share_cost(750, 750, false, 4), square + square / 4);
  EXPECT_EQ(transform_share_cost(750, 750, false, 2), square + square / 2);
  EXPECT_EQ(transform_share_cost(750, 750, true, 4), square);
  ASSERT_FALSE(transform_sides(20, 200000).folded);
  EXPECT_EQ(transform_share_cost(20, 200000, false, 4), transform_cost(20, 200000, false));
  // Folded grids are within the cache's reach.
  ASSERT_TRUE(transform_sides(1, 1000000).folded);
  const int64_t row = transform_cost(1, 1000000, true);
  EXPECT_EQ(transform_share_cost(1, 1000000, false, 2), row + row / 2);
  struct Case {
    int32_t lock_rows, lock_cols, key_rows, key_cols;
    int64_t orientations;
  };
  for (const Case& c : {Case{750, 750, 375, 373, 4}, Case{1, 1000, 1, 10, 2}, Case{1, 5, 5, 1, 2},
                        Case{4, 6, 5, 3, 2}, Case{4, 6, 5, 5, 0}}) {
    const Matrix lock = *make_matrix(c.lock_rows, c.lock_cols), key = *make_matrix(c.key_rows, c.key_cols);
    EXPECT_EQ(fitting_orientations(lock, key), c.orientations)
        << c.key_rows << " x " << c.key_cols << " in " << c.lock_rows << " x " << c.lock_cols;
  }
}

// The bound, at the sizes the note at the top of search_by_transform.cc
// gives: well below 1/4 at 3000 x 3000; the largest input refused where its
// key has as many teeth as the note says it may not.
TEST(SearchByTransform, RoundingBound) {
  const int64_t half_lock = 3000 * 3000 / 2, half_key = 1500 * 1500 / 2;
  EXPECT_LT(transform_rounding_bound(3000, 3000, half_key, half_lock), 1e-3);
  const int64_t largest = int64_t{1} << 31;
  EXPECT_LT(transform_rounding_bound(46656, 46656, 3200000, largest), 0.25);
  EXPECT_GE(transform_rounding_bound(46656, 46656, 3500000, largest), 0.25);
  EXPECT_LT(transform_rounding_bound(46656, 46656, 9500000, largest / 2), 0.25);
  EXPECT_GE(transform_rounding_bound(46656, 46656, 10500000, largest / 2), 0.25);
  EXPECT_GE(transform_rounding_bound(46656, 46656, largest / 4, largest), 0.25);
}

// Where rounding could move a count by 1/4, the search says nothing and the
// caller searches another way; the lock's transform stays for others. The
// bound reaches 1/4 only on locks of some 10^8 cells, so a small lock's
// bound, from its own formula, is scaled to either side of 1/4 and of 1/2:
// a search that refused only from 1/2 would answer between them.
TEST(SearchByTransform, RefusedFromAQuarterOn) {
  Matrix lock = *make_matrix(6, 7), key = *make_matrix(2, 3);
  matrix_row(lock, 0)[0] = 4;
  matrix_row(key, 1)[2] = 1;
  // One tooth, one solid cell, on the grid of 6 x 8.
  const double bound = transform_rounding_bound(fourier_size(6), fourier_size(7), 1, 1);
  ASSERT_GT(bound, 0);
  struct Case {
    const char* name;
    double scaled_to;
    const char* want;
  };
  const double near = 0x1p-30;
  const Case cases[] = {
      {"well under 1/4", 0.125, "0,0"},
      {"just under 1/4", 0.25 * (1 - near), "0,0"},
      {"just over 1/4", 0.25 * (1 + near), "nothing"},
      {"between 1/4 and 1/2", 0.375, "nothing"},
      {"just under 1/2", 0.5 * (1 - near), "nothing"},
      {"over 1/2", 0.75, "nothing"},
  };
  SharedLock shared;
  for (const Case& c : cases) {
    const double scale = c.scaled_to / bound;
    EXPECT_EQ(shown(search_by_transform_bound_scaled(lock, key, Orientation::as_entered, 0, shared, scale)),
              c.want)
        << c.name << ": a bound of " << bound * scale;
  }
  EXPECT_TRUE(lock_transform_made(shared));
  EXPECT_EQ(shown(search_by_transform(lock, key, Orientation::turned_90, 0, shared)), "0,0");
}

// The adversary of the search a row offset at a time: a lock solid on a
// diagonal lattice, (r + c) even; a checkerboard key, teeth on (i + j) odd,
// with a tooth at two opposite corners too, so nothing fits.
Matrix lattice_lock(int32_t side) {
  Matrix lock = *make_matrix(side, side);
  for (int32_t r = 0; r < side; ++r)
    for (int32_t c = 0; c < side; ++c) matrix_row(lock, r)[c] = (r + c) % 2 == 0 ? 1 : 0;
  return lock;
}

Matrix corner_key(int32_t side) {
  Matrix key = *make_matrix(side, side);
  for (int32_t i = 0; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) matrix_row(key, i)[j] = (i + j) % 2 == 1 ? 1 : 0;
  matrix_row(key, 0)[0] = 1;
  matrix_row(key, side - 1)[side - 1] = 1;
  return key;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// At 3000 x 3000 with a key of 1500 x 1500, against the plain search,
// which clashes at the first or second tooth of every placement here.
// Under the sanitizers and qemu-user the full size takes minutes: 750 only.
#if defined(KEYFIT_SANITIZED) || defined(KEYFIT_EMULATOR)
constexpr int32_t lattice_sides[] = {750};
constexpr int64_t largest_side = 750;
#else
constexpr int32_t lattice_sides[] = {750, 3000};
constexpr int64_t largest_side = 3000;
#endif

TEST(SearchByTransform, DiagonalLatticeAtFullSize) {
  for (int32_t side : lattice_sides) {
    const Matrix lock = lattice_lock(side);
    Matrix key = corner_key(side / 2);
    SharedLock shared;
    for (Orientation turn : turns) {
      const auto start = std::chrono::steady_clock::now();
      const std::optional<Placement> found = search_by_transform(lock, key, turn, 0, shared);
      const double took = seconds_since(start);
      std::printf("lattice %d, key turned %d: %.3f s\n", side, static_cast<int>(turn), took);
      EXPECT_EQ(shown(found), shown(plain_find_placement(lock, turned_copy(key, turn)))) << side;
    }
    // One open placement, as far down and right as can be.
    matrix_row(key, side / 2 - 1)[side / 2 - 1] = 0;
    SharedLock again;
    EXPECT_EQ(shown(search_by_transform(lock, key, Orientation::as_entered, 0, again)),
              shown(plain_find_placement(lock, key)))
        << side << ", one corner";
  }
}

// The values of the correlation on the largest grids the tests build, at
// every placement: their distance from the nearest whole number is their
// rounding error (the bound keeps it below 1/2), which stays far below the
// bound.
struct Worst {
  int64_t last;  // the last row and column offset
  double scale;
  double error = 0;
};

bool take_worst(void* taker, int64_t, const double* values, std::size_t stride) {
  Worst& worst = *static_cast<Worst*>(taker);
  for (int64_t right = 0; right <= worst.last; ++right) {
    const double count = values[static_cast<std::size_t>(right) * stride] / worst.scale;
    worst.error = std::max(worst.error, std::abs(count - std::nearbyint(count)));
  }
  return false;
}

// A square grid of side cells whose cell [r][c] is 1 where `one` says.
struct Cells {
  int64_t side;
  bool (*one)(int64_t r, int64_t c);
};

void fill_cells(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const Cells& cells = *static_cast<const Cells*>(source);
  for (int64_t t = 0; t < count && first + t < cells.side; ++t)
    for (int64_t c = 0; c < cells.side; ++c)
      if (cells.one(first + t, c)) cell_place(places, t, c) = 1;
}

// A hash of the cell, as random as the test needs.
bool random_half(int64_t r, int64_t c) {
  uint64_t h =
      static_cast<uint64_t>(r) * 0x9E3779B97F4A7C15u ^ static_cast<uint64_t>(c) * 0xC2B2AE3D27D4EB4Fu;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  return (h >> 40) & 1;
}

TEST(SearchByTransform, RoundingOnTheLargestGridsBuilt) {
  struct Case {
    const char* name;
    Cells lock, key;
  };
  const int64_t side = largest_side, key_side = largest_side / 2;
  auto all = [](int64_t, int64_t) { return true; };
  auto lattice = [](int64_t r, int64_t c) { return (r + c) % 2 == 0; };
  const Case cases[] = {
      {"all solid, all teeth", {side, all}, {key_side, all}},
      {"diagonal lattice, checkerboard key", {side, lattice}, {key_side, lattice}},
      {"random halves", {side, random_half}, {key_side, random_half}},
      {"random half of the lock, all teeth", {side, random_half}, {key_side, all}},
  };
  FourierGrid grid = *make_fourier_grid(side, side);
  FourierScratch scratch = *make_fourier_scratch(grid);
  for (const Case& c : cases) {
    int64_t teeth = 0, solid = 0;
    for (int64_t r = 0; r < side; ++r)
      for (int64_t col = 0; col < side; ++col) {
        solid += c.lock.one(r, col);
        teeth += r < key_side && col < key_side && c.key.one(r, col);
      }
    std::vector<double> lock_values(spectrum_doubles(grid, grid.rows)),
        key_values(spectrum_doubles(grid, grid.rows));
    const SpectrumRows lock = whole_spectrum(grid, lock_values.data()),
                       key = whole_spectrum(grid, key_values.data());
    forward_rows(grid, fill_cells, &c.lock, side, lock, scratch);
    forward_columns(grid, lock, scratch);
    forward_rows(grid, fill_cells, &c.key, key_side, key, scratch);
    correlate_columns(grid, key, key_side, lock, key, scratch);
    Worst worst = {.last = side - key_side, .scale = static_cast<double>(side * side)};
    inverse_rows(grid, key, 0, side - key_side + 1, take_worst, &worst, scratch);
    const double bound = transform_rounding_bound(side, side, teeth, solid);
    std::printf("%s: error %.3g, bound %.3g\n", c.name, worst.error, bound);
    EXPECT_LT(worst.error, bound / 100) << c.name;
    EXPECT_LT(bound, 0.25) << c.name;
  }
}

}  // namespace
