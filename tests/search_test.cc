// The fit search, on hand-made cases and against the plain search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/orientation.h"
#include "core/search_tuning.h"
#include "matrix_rows.h"
#include "plain_search.h"
#include "workloads.h"

namespace {

std::string shown(Placement p) { return std::to_string(p.right) + "," + std::to_string(p.down); }

// Every strategy of the search, and every point at which the search placement
// by placement hands over to the search a row offset at a time.
struct Strategy {
  const char* name;
  RowMethod method;
};
constexpr Strategy strategies[] = {{"chosen", RowMethod::chosen},
                                   {"each open placement", RowMethod::each_open_placement},
                                   {"each solid cell", RowMethod::each_solid_cell},
                                   {"byte table", RowMethod::byte_table},
                                   {"runs of teeth", RowMethod::runs_of_teeth}};

// A lock or key of the given sizes with no cell set: the sizes alone decide.
Matrix sized(int32_t rows, int32_t cols) { return *make_matrix(rows, cols); }

TEST(FindPlacement, HandMadeCases) {
  struct Case {
    const char* name;
    Matrix lock, key;
    Placement want;
  };
  Case cases[] = {
      {"corner of open cells",
       from_rows({{1, 1, 1}, {1, 0, 0}, {1, 0, 0}}),
       from_rows({{1, 1}, {1, 1}}),
       {1, 1}},
      {"tall key in an open column", from_rows({{1, 0, 1}, {1, 0, 1}}), from_rows({{1}, {1}}), {1, 0}},
      {"top before left", from_rows({{1, 0}, {0, 1}}), from_rows({{1}}), {1, 0}},
      {"empty key cell over a solid 2", from_rows({{0, 2, 0}}), from_rows({{1, 0}}), {0, 0}},
      {"tooth over a solid 2", from_rows({{0, 2, 0}}), from_rows({{1, 1}}), {-1, -1}},
      {"key without teeth over any lock", from_rows({{2, -1}, {5, 7}}), from_rows({{0, 2}, {3, -1}}), {0, 0}},
      {"key as large as the lock, tried once",
       from_rows({{0, 0}, {0, 1}}),
       from_rows({{1, 1}, {1, 1}}),
       {-1, -1}},
      {"key as large as the lock that fits",
       from_rows({{0, 0}, {0, 1}}),
       from_rows({{1, 1}, {1, 0}}),
       {0, 0}},
      {"key taller than the lock", from_rows({{0, 0, 0}}), from_rows({{0}, {0}}), {-1, -1}},
      {"key wider than the lock", from_rows({{0}, {0}}), from_rows({{0, 0}}), {-1, -1}},
      {"only the last placement fits", from_rows({{1, 1, 1}, {1, 1, 0}}), from_rows({{1}}), {2, 1}},
      // Keys without cells: only the sizes count.
      {"no rows", sized(2, 2), sized(0, 5), {-1, -1}},
      {"no rows, narrow enough", sized(2, 2), sized(0, 2), {0, 0}},
      {"no columns", sized(2, 2), sized(3, 0), {-1, -1}},
      {"no columns, short enough", sized(2, 2), sized(2, 0), {0, 0}},
      {"negative rows widen the range", sized(2, 2), sized(-3, 2), {0, 0}},
      {"negative columns, too tall", sized(2, 2), sized(3, -1), {-1, -1}},
      {"empty lock, empty key", sized(0, 0), sized(0, 0), {0, 0}},
      {"most negative sizes", sized(INT32_MAX, 0), sized(INT32_MIN, INT32_MIN), {0, 0}},
      {"most negative lock", sized(INT32_MIN, INT32_MIN), sized(0, 0), {-1, -1}},
      {"largest key over a lock of no rows", sized(0, 0), sized(INT32_MAX, 0), {-1, -1}},
      {"too wide, with a row range of 2^31", sized(3, INT32_MIN), sized(INT32_MIN, 0), {-1, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(find_placement(c.lock, c.key)), shown(c.want)) << c.name;
    EXPECT_EQ(shown(find_placement_by_cells(c.lock, c.key)), shown(c.want)) << c.name << ", cell by cell";
    for (const Strategy& strategy : strategies)
      for (int64_t budget : {0, 1, 50})
        EXPECT_EQ(shown(find_placement_tuned(c.lock, c.key, {budget, strategy.method})), shown(c.want))
            << c.name << ", " << strategy.name << ", budget " << budget;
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
    // Each turned search, from the key as entered, against the plain search
    // of a turned copy.
    SharedLock shared;
    for (const auto& [turn, rotate] :
         {std::pair{Orientation::turned_90, &rotate_90}, std::pair{Orientation::turned_180, &rotate_180},
          std::pair{Orientation::turned_270, &rotate_270}}) {
      const std::string want_turned = shown(plain_find_placement(lock, *rotate(key)));
      ASSERT_EQ(shown(find_turned_placement(lock, key, turn, shared)), want_turned)
          << "round " << round << ", turned " << static_cast<int>(turn);
      ASSERT_EQ(shown(find_turned_placement_by_cells(lock, key, turn)), want_turned)
          << "round " << round << ", turned " << static_cast<int>(turn) << ", by cells";
    }
  }
}

// Runs every strategy with no budget, the given budgets and the default, and
// the chosen one also with budgets from 1 up in steps of a quarter, so that
// the handover falls on every few row offsets; the first disagreement with the
// plain search, or an empty string.
std::string disagreement(const Matrix& lock, const Matrix& key, std::initializer_list<int64_t> budgets) {
  const std::string want = shown(plain_find_placement(lock, key));
  for (const Strategy& strategy : strategies) {
    std::vector<int64_t> all = {0, -1};
    all.insert(all.end(), budgets);
    if (strategy.method == RowMethod::chosen)
      for (int64_t budget = 1; budget < 1 << 20; budget += budget / 4 + 1) all.push_back(budget);
    for (int64_t budget : all) {
      const std::string got = shown(find_placement_tuned(lock, key, {budget, strategy.method}));
      if (got != want)
        return std::string(strategy.name) + ", budget " + std::to_string(budget) + ": got " + got +
               ", want " + want;
    }
  }
  return "";
}

// The adversaries of the benchmark, each built against a shortcut of the
// search, small enough for the plain search, and a few more shapes that no
// benchmark needs.
TEST(FindPlacement, AdversariesAgreeWithThePlainSearch) {
  for (const NamedWorkload& w : workloads) {
    const Workload workload = w.make(w.test_size);
    EXPECT_EQ(disagreement(workload.lock, workload.key, {1, 50, 3000}), "") << "workload " << w.name;
  }
  struct Case {
    const char* name;
    Matrix lock, key;
  };
  PythonRandom random = python_random(7);
  auto coin = [&](int percent) { return random_real(random) * 100 < percent; };
  const int32_t h = 40;
  std::vector<Case> cases;
  // Dense random lock and long runs of teeth, widths just past a word.
  cases.push_back({"runs over a dense lock", filled(2 * h, 129, [&](int32_t, int32_t) { return coin(60); }),
                   filled(h, 65, [&](int32_t k, int32_t l) { return l >= k % 7 && l < 60 - k % 5; })});
  // Few solid cells, one to a row, under a full key.
  cases.push_back({"full key over a sparse lock",
                   filled(3 * h, 3 * h, [&](int32_t r, int32_t c) { return c == (r * 37) % (3 * h); }),
                   filled(h, h, [](int32_t, int32_t) { return 1; })});
  // Equal key rows that all meet the same lock rows, and an open band late.
  cases.push_back(
      {"equal rows, late fit",
       filled(3 * h, 200,
              [&](int32_t r, int32_t c) { return r < 2 * h ? c % 9 == 4 : c % 9 == 4 && c < 100; }),
       filled(h, 64, [](int32_t k, int32_t l) { return k % 3 == 0 || l % 8 == 0; })});
  // Too wide for the table of a lock row's dilations, which gives way to the
  // runs of teeth.
  cases.push_back({"wider than the byte table",
                   filled(2, 140000, [](int32_t, int32_t c) { return c < 70000 && c % 3 == 0; }),
                   filled(1, 70000, [](int32_t, int32_t l) { return l % 5 == 0 || l % 7 == 0; })});
  for (const Case& c : cases) EXPECT_EQ(disagreement(c.lock, c.key, {1, 50, 3000}), "") << c.name;
}

// The numbers Python's random module draws from the same seeds.
TEST(Workloads, DrawPythonsRandomNumbers) {
  PythonRandom reals = python_random(1);
  for (double want : {0.13436424411240122, 0.8474337369372327, 0.763774618976614})
    EXPECT_EQ(random_real(reals), want);
  PythonRandom range = python_random(5);
  for (int32_t want : {1275, 523, 735}) EXPECT_EQ(random_range(range, 1, 1500, 2), want);
  PythonRandom shuffle = python_random(4);
  int32_t list[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  random_shuffle(shuffle, list, 10);
  EXPECT_EQ(std::vector<int32_t>(list, list + 10), (std::vector<int32_t>{8, 2, 0, 7, 6, 9, 5, 1, 4, 3}));
}

// FNV-1a over the numbers of a dialogue, each as four bytes from the lowest.
uint64_t hash_of(const Workload& w) {
  uint64_t hash = 0xcbf29ce484222325u;
  auto add = [&](int32_t value) {
    for (int i = 0; i < 4; ++i) {
      hash ^= static_cast<uint32_t>(value) >> (8 * i) & 0xff;
      hash *= 0x100000001b3u;
    }
  };
  for (int32_t size : {w.lock.rows, w.lock.cols, w.key.rows, w.key.cols}) add(size);
  for (const Matrix* m : {&w.lock, &w.key})
    for (int32_t r = 0; r < m->rows; ++r)
      for (int32_t c = 0; c < m->cols; ++c) add(matrix_row(*m, r)[c]);
  return hash;
}

// At full size, the dialogues that the published figures were measured on:
// 1 to H as the first generator of the benchmark (in Python) wrote them, I to
// Q as they were first measured.
TEST(Workloads, FullSizeAreTheMeasuredDialogues) {
  const std::pair<std::string_view, uint64_t> measured[] = {
      {"1", 0xe0570a54f3a6506du}, {"2", 0xe28b155c7df30ab5u}, {"3", 0x251cbb4025e530fcu},
      {"A", 0x73319c14adf20dd5u}, {"B", 0x1bf6ffeeabc7c914u}, {"C", 0x072cb814a66c1376u},
      {"F", 0x67840b13eec0ae74u}, {"G", 0x4a2039ffc0ac9975u}, {"D", 0x479c8110f57dd8a5u},
      {"E", 0x9bc80afe7ab7787cu}, {"H", 0x350e7bc6394f2674u}, {"I", 0x503ea8a2bbb8763fu},
      {"J", 0xaac732acf10f7865u}, {"K", 0xa28554a2075280ebu}, {"L", 0xf7ce398b8447196bu},
      {"M", 0x24f8069f4f40c23cu}, {"N", 0x1bd8589b0bb3c86du}, {"O", 0x3bd6e9d167a7af08u},
      {"P", 0x7459cf4e827dfe54u}, {"Q", 0x976445169b358707u}};
  ASSERT_EQ(std::size(measured), std::size(workloads));
  for (std::size_t i = 0; i < std::size(workloads); ++i) {
    ASSERT_EQ(workloads[i].name, measured[i].first);
    EXPECT_EQ(hash_of(workloads[i].make(workloads[i].full_size)), measured[i].second)
        << "workload " << workloads[i].name;
  }
}

// Random keys of every kind the strategies treat apart (runs, isolated teeth,
// equal rows, a diagonal, one tooth a row anywhere) over random locks (sparse, dense, striped, runs of
// equal rows), with
// widths around multiples of 8 and 64 and cell values other than 0 and 1, for
// every strategy and handover point.
TEST(FindPlacement, EveryStrategyAgreesWithThePlainSearch) {
  std::mt19937 random(20261219);
  auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  const int32_t widths[] = {1, 7, 8, 9, 16, 63, 64, 65, 72, 128, 129, 136, 191, 200};
  const int32_t solid_values[] = {1, 2, -1, 5, INT32_MIN};
  const int32_t empty_values[] = {0, 2, -1, 3, INT32_MAX};
  for (int round = 0; round < 1500; ++round) {
    const int32_t lock_cols = std::max(1, widths[pick(0, 13)] + pick(-1, 1));
    const int32_t lock_rows = pick(1, 40);
    Matrix lock = *make_matrix(lock_rows, lock_cols);
    const int lock_kind = pick(0, 4);
    const int solid_percent = lock_kind == 1 ? pick(40, 95) : pick(0, 20);
    const int32_t period = pick(2, 12);
    for (int32_t r = 0; r < lock_rows; ++r)
      for (int32_t c = 0; c < lock_cols; ++c) {
        const bool solid = lock_kind == 2   ? c % period == r % 3 && pick(0, 99) < 90
                           : lock_kind == 3 ? r % period == 0 && pick(0, 99) < 95
                                            : pick(0, 99) < solid_percent;
        if (solid) matrix_row(lock, r)[c] = solid_values[pick(0, 4)];
      }
    // Runs of equal lock rows, which share their dilations.
    if (lock_kind == 4)
      for (int32_t r = 1; r < lock_rows; ++r)
        if (pick(0, 99) < 70)
          std::copy(matrix_row(lock, r - 1), matrix_row(lock, r - 1) + lock_cols, matrix_row(lock, r));
    const int32_t key_rows = pick(1, std::max(1, lock_rows * 2 / 3));
    const int32_t key_cols = pick(1, lock_cols);
    Matrix key = *make_matrix(key_rows, key_cols);
    const int key_kind = pick(0, 5);
    const int tooth_percent = pick(5, 100);
    std::vector<int32_t> pattern_of(static_cast<std::size_t>(key_rows));
    for (int32_t& p : pattern_of) p = key_kind == 5 ? pick(0, key_cols) : pick(0, 2);
    for (int32_t k = 0; k < key_rows; ++k) {
      const int32_t run_start = pick(0, key_cols - 1), run_end = pick(run_start, key_cols);
      for (int32_t l = 0; l < key_cols; ++l) {
        bool tooth = false;
        if (key_kind == 0) tooth = pick(0, 99) < tooth_percent;
        if (key_kind == 1) tooth = l >= run_start && l < run_end;
        if (key_kind == 2) tooth = l % 2 == k % 2 && pick(0, 99) < tooth_percent;
        if (key_kind == 3) tooth = (l * 7 + pattern_of[static_cast<std::size_t>(k)] * 3) % 5 < 2;
        if (key_kind == 4) tooth = l == k % key_cols;
        if (key_kind == 5) tooth = l == pattern_of[static_cast<std::size_t>(k)] * 7 % key_cols;
        matrix_row(key, k)[l] = tooth ? 1 : empty_values[pick(0, 4)];
      }
    }
    ASSERT_EQ(disagreement(lock, key, {pick(1, 30), pick(30, 3000)}), "")
        << "round " << round << ": lock " << lock_rows << "x" << lock_cols << " kind " << lock_kind
        << ", key " << key_rows << "x" << key_cols << " kind " << key_kind;
  }
}

}  // namespace
