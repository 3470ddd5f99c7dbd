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
#include "core/search/search_tuning.h"
#include "matrix_rows.h"
#include "plain_search.h"
#include "watched_storage.h"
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
       {.right = 1, .down = 1}},
      {"tall key in an open column",
       from_rows({{1, 0, 1}, {1, 0, 1}}),
       from_rows({{1}, {1}}),
       {.right = 1, .down = 0}},
      {"top before left", from_rows({{1, 0}, {0, 1}}), from_rows({{1}}), {.right = 1, .down = 0}},
      {"empty key cell over a solid 2", from_rows({{0, 2, 0}}), from_rows({{1, 0}}), {.right = 0, .down = 0}},
      {"tooth over a solid 2", from_rows({{0, 2, 0}}), from_rows({{1, 1}}), {.right = -1, .down = -1}},
      {"key without teeth over any lock",
       from_rows({{2, -1}, {5, 7}}),
       from_rows({{0, 2}, {3, -1}}),
       {.right = 0, .down = 0}},
      {"key as large as the lock, tried once",
       from_rows({{0, 0}, {0, 1}}),
       from_rows({{1, 1}, {1, 1}}),
       {.right = -1, .down = -1}},
      {"key as large as the lock that fits",
       from_rows({{0, 0}, {0, 1}}),
       from_rows({{1, 1}, {1, 0}}),
       {.right = 0, .down = 0}},
      {"key taller than the lock", from_rows({{0, 0, 0}}), from_rows({{0}, {0}}), {.right = -1, .down = -1}},
      {"key wider than the lock", from_rows({{0}, {0}}), from_rows({{0, 0}}), {.right = -1, .down = -1}},
      {"only the last placement fits",
       from_rows({{1, 1, 1}, {1, 1, 0}}),
       from_rows({{1}}),
       {.right = 2, .down = 1}},
      // Keys without cells: only the sizes count.
      {"no rows", sized(2, 2), sized(0, 5), {.right = -1, .down = -1}},
      {"no rows, narrow enough", sized(2, 2), sized(0, 2), {.right = 0, .down = 0}},
      {"no columns", sized(2, 2), sized(3, 0), {.right = -1, .down = -1}},
      {"no columns, short enough", sized(2, 2), sized(2, 0), {.right = 0, .down = 0}},
      {"negative rows widen the range", sized(2, 2), sized(-3, 2), {.right = 0, .down = 0}},
      {"negative columns, too tall", sized(2, 2), sized(3, -1), {.right = -1, .down = -1}},
      {"empty lock, empty key", sized(0, 0), sized(0, 0), {.right = 0, .down = 0}},
      {"most negative sizes", sized(INT32_MAX, 0), sized(INT32_MIN, INT32_MIN), {.right = 0, .down = 0}},
      {"most negative lock", sized(INT32_MIN, INT32_MIN), sized(0, 0), {.right = -1, .down = -1}},
      {"largest key over a lock of no rows", sized(0, 0), sized(INT32_MAX, 0), {.right = -1, .down = -1}},
      {"too wide, with a row range of 2^31",
       sized(3, INT32_MIN),
       sized(INT32_MIN, 0),
       {.right = -1, .down = -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(find_placement(c.lock, c.key)), shown(c.want)) << c.name;
    EXPECT_EQ(shown(find_placement_by_cells(c.lock, c.key)), shown(c.want)) << c.name << ", cell by cell";
    for (const Strategy& strategy : strategies)
      for (int64_t budget : {0, 1, 50})
        EXPECT_EQ(shown(find_placement_tuned(c.lock, c.key, {.budget = budget, .method = strategy.method})),
                  shown(c.want))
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
      // A row offset at a time from the first, every way, on the teeth
      // packed for the turn.
      for (const Strategy& strategy : strategies)
        for (RowRuns runs : {RowRuns::every, RowRuns::none})
          ASSERT_EQ(shown(find_turned_placement_tuned(
                        lock, key, turn, {.budget = 0, .method = strategy.method, .runs = runs})),
                    want_turned)
              << "round " << round << ", turned " << static_cast<int>(turn) << ", " << strategy.name;
    }
  }
}

// The ways of laying runs of equal key rows, besides the chosen one.
struct RunsWay {
  const char* name;
  RowRuns runs;
};
constexpr RunsWay forced_runs[] = {{"every run a window", RowRuns::every}, {"no windows", RowRuns::none}};

// The search by transform forced on (handed over at every chance: from the
// start, or from wherever the budget placement by placement ends, and after
// the first row offset a row offset at a time) and forced off.
struct TransformWay {
  const char* name;
  TransformUse use;
};
constexpr TransformWay forced_transform[] = {{"transform at once", TransformUse::at_once},
                                             {"no transform", TransformUse::never}};

// Runs every strategy with no budget, the given budgets and the default, and
// the chosen one also with budgets from 1 up in steps of a quarter, so that
// the handover falls on every few row offsets; with a few budgets also with
// the transform forced on and off, and with no budget and the default with
// runs of equal rows laid every way; the first disagreement with the plain
// search, or an empty string.
std::string disagreement(const Matrix& lock, const Matrix& key, std::initializer_list<int64_t> budgets) {
  const std::string want = shown(plain_find_placement(lock, key));
  for (const Strategy& strategy : strategies) {
    std::vector<int64_t> all = {0, -1};
    all.insert(all.end(), budgets);
    if (strategy.method == RowMethod::chosen)
      for (int64_t budget = 1; budget < 1 << 20; budget += budget / 4 + 1) all.push_back(budget);
    for (int64_t budget : all) {
      const std::string got =
          shown(find_placement_tuned(lock, key, {.budget = budget, .method = strategy.method}));
      if (got != want)
        return std::string(strategy.name) + ", budget " + std::to_string(budget) + ": got " + got +
               ", want " + want;
    }
    for (const TransformWay& way : forced_transform)
      for (int64_t budget : {0, -1, 1, 50}) {
        const std::string got = shown(find_placement_tuned(
            lock, key, {.budget = budget, .method = strategy.method, .transform = way.use}));
        if (got != want)
          return std::string(strategy.name) + ", " + way.name + ", budget " + std::to_string(budget) +
                 ": got " + got + ", want " + want;
      }
    for (const RunsWay& way : forced_runs)
      for (int64_t budget : {0, -1}) {
        const std::string got = shown(
            find_placement_tuned(lock, key, {.budget = budget, .method = strategy.method, .runs = way.runs}));
        if (got != want)
          return std::string(strategy.name) + ", " + way.name + ", budget " + std::to_string(budget) +
                 ": got " + got + ", want " + want;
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

// The hard families at small sizes of every residue their construction
// moves (the corner key's rows to 3 mod 4 and columns to 1 mod 4, the wide
// row's key to 3 mod 4, the distinct rows to 0 mod 4 or 8), in every
// orientation: what each is built to answer, worked out from its
// construction, is what the plain search finds, and every strategy agrees.
// A corner tooth moved off its class, or a repeat of rows out of step, lets a
// key fit where it must not.
TEST(FindPlacement, HardFamiliesAnswerAsBuiltAndAgreeWithThePlainSearch) {
  struct Case {
    std::string_view name;
    std::vector<int32_t> sizes;
    // As entered, turned by 90, 180 and 270; empty where the construction
    // leaves it to chance.
    std::string_view want[4];
  };
  const std::string_view none = "-1,-1";
  const Case cases[] = {
      // Every class of placements blocked by a tooth, in every orientation.
      {"R", {40, 41, 42, 43, 58}, {none, none, none, none}},
      // The key's first column over the solid cells of the lock's first; turned by
      // 90 and 270 wider than the lock; by 180 the key's second column, empty in
      // key rows 2, 4 and 5 of every 6, comes over the lock's first, solid at its
      // row h - 1 and from h + 64 down: at row offset 2 its key row h - 3 (h - 3 mod 6
      // is 5 for h = 200) lies over row h - 1, and h + 64 is past the key.
      {"T", {400}, {none, none, "0,2", none}},
      {"S", {400, 402}, {none, none, "", none}},
      // One row offset; turned, taller than the lock.
      {"U", {400, 401, 402, 403, 1000}, {none, none, none, none}},
      {"V", {240, 250, 300}, {none, none, none, none}},
      {"W", {150, 151}, {none, none, none, none}},
      {"X", {40, 41, 46}, {none, none, none, none}},
      // Turned by 180 the key's last column, all teeth, lies over the lock's last,
      // open, and its first holds bit 15 of the row numbers, none below 2^15.
      {"Y", {800, 850}, {none, none, "0,0", none}},
      {"Z", {1600, 2000}, {none, none, none, none}},
  };
  for (const Case& c : cases) {
    const NamedWorkload* family = nullptr;
    for (const NamedWorkload& w : workloads)
      if (w.name == c.name) family = &w;
    ASSERT_NE(family, nullptr) << c.name;
    for (int32_t size : c.sizes) {
      const Workload workload = family->make(size);
      const std::string label = std::string(c.name) + " at " + std::to_string(size);
      const Matrix turned[] = {*rotate_90(workload.key), *rotate_180(workload.key),
                               *rotate_270(workload.key)};
      const Matrix* keys[] = {&workload.key, &turned[0], &turned[1], &turned[2]};
      for (int turn = 0; turn < 4; ++turn) {
        const std::string plain = shown(plain_find_placement(workload.lock, *keys[turn]));
        EXPECT_TRUE(c.want[turn].empty() || plain == c.want[turn])
            << label << ", turned by " << 90 * turn << ": the plain search found " << plain << ", built for "
            << c.want[turn];
        EXPECT_EQ(disagreement(workload.lock, *keys[turn], {1, 50, 3000}), "")
            << label << ", turned by " << 90 * turn;
      }
    }
  }
}

// Keys made of runs of equal rows, as one window each: a run is key rows the
// same distance apart with the same teeth, so equal rows with a row between
// them, empty or not, are a run of rows two apart, not of three rows. Over locks of columns open but for a
// solid cell every few rows, where a window one row too long or too short, or a run taken across an empty
// row, finds the wrong first fit.
TEST(FindPlacement, RunsOfEqualRowsAgreeWithThePlainSearch) {
  struct Case {
    std::string name;
    Matrix lock, key;
  };
  std::vector<Case> cases;
  // One column of h teeth in one open column with a solid cell every h rows
  // but a gap of h + 1 late: the only fit is in that gap.
  for (int32_t h : {1, 2, 3, 5, 8, 13}) {
    const int32_t rows = 6 * h + 2;
    cases.push_back({"one column of " + std::to_string(h) + " teeth",
                     filled(rows, 5,
                            [&](int32_t r, int32_t c) {
                              if (c != 2) return 1;
                              const int32_t gap_top = 4 * h;
                              return r < gap_top ? (r % h == h - 1 ? 1 : 0) : r == 5 * h + 1 ? 1 : 0;
                            }),
                     filled(h, 1, [](int32_t, int32_t) { return 1; })});
  }
  // Teeth on every other row of one column, over an open column with two
  // solid cells one above the other every h rows: every window of rows two
  // apart meets one, until a gap of h + 2 rows at the bottom.
  for (int32_t h : {4, 6, 10}) {
    const int32_t rows = 5 * h + 2;
    cases.push_back({"teeth two rows apart over pairs of solid cells, h " + std::to_string(h),
                     filled(rows, 3,
                            [&](int32_t r, int32_t c) {
                              if (c != 1) return 1;
                              return r < 4 * h && r % h >= h - 2 ? 1 : 0;
                            }),
                     filled(h, 1, [](int32_t k, int32_t) { return k % 2 == 0 ? 1 : 0; })});
  }
  // Teeth on rows 0 and 2 only: over solid cells every other row the key
  // fits with its teeth on the open rows, which a run of three rows misses.
  cases.push_back({"equal rows around an empty one",
                   filled(9, 4, [](int32_t r, int32_t c) { return c == 1 && r % 2 == 1 ? 1 : 0; }),
                   from_rows({{0, 1}, {0, 0}, {0, 1}})});
  cases.push_back({"equal rows around another row",
                   filled(9, 4, [](int32_t r, int32_t c) { return c == 1 && r % 2 == 1 ? 1 : 0; }),
                   from_rows({{0, 1}, {1, 0}, {0, 1}})});
  // Random keys of runs, ended by empty rows and by other rows, over wide
  // locks of sparse solid cells and widths past a word.
  std::mt19937 random(20261220);
  auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  for (int round = 0; round < 200; ++round) {
    const int32_t lock_rows = pick(2, 40), lock_cols = pick(1, 140);
    const int32_t period = pick(2, 9);
    const int solid_percent = pick(0, 30);
    Matrix lock = filled(lock_rows, lock_cols, [&](int32_t r, int32_t c) {
      return (c % period == 0 && r % period == period - 1) || pick(0, 99) < solid_percent / 4 ? pick(1, 3)
                                                                                              : 0;
    });
    const int32_t key_rows = pick(1, lock_rows), key_cols = pick(1, std::min(lock_cols, 70));
    Matrix key = *make_matrix(key_rows, key_cols);
    for (int32_t k = 0; k < key_rows; ++k) {
      const int kind = pick(0, 9);
      for (int32_t l = 0; l < key_cols; ++l) {
        int32_t& cell = matrix_row(key, k)[l];
        if (kind < 6 && k > 0)
          cell = matrix_row(key, k - 1)[l];  // the run goes on
        else if (kind < 8)
          cell = pick(0, 3) == 0 ? 1 : 0;  // another row
        // else an empty row
      }
    }
    cases.push_back({"random runs, round " + std::to_string(round), static_cast<Matrix&&>(lock),
                     static_cast<Matrix&&>(key)});
  }
  // One long run of a few teeth over a lock dense at the top and sparse
  // below, so that the first fit lies low and each block of lock rows holds
  // solid rows and empty rows in a new order: what a block keeps of the
  // block before it but one must not leak into its windows.
  for (int round = 0; round < 300; ++round) {
    const int32_t h = pick(2, 9);
    const int32_t lock_rows = pick(2 * h, 8 * h), lock_cols = pick(1, 80);
    const int32_t dense_until = pick(0, lock_rows);
    const int dense = pick(30, 60), sparse = pick(2, 15);
    Matrix lock = filled(lock_rows, lock_cols, [&](int32_t r, int32_t) {
      return pick(0, 99) < (r < dense_until ? dense : sparse) ? 1 : 0;
    });
    const int32_t key_cols = pick(1, std::min(lock_cols, 5));
    std::vector<int32_t> teeth(static_cast<std::size_t>(key_cols));
    for (int32_t& tooth : teeth) tooth = pick(0, 2) == 0 ? 1 : 0;
    teeth[static_cast<std::size_t>(pick(0, key_cols - 1))] = 1;
    Matrix key = filled(h, key_cols, [&](int32_t, int32_t l) { return teeth[static_cast<std::size_t>(l)]; });
    cases.push_back({"one long run, round " + std::to_string(round), static_cast<Matrix&&>(lock),
                     static_cast<Matrix&&>(key)});
  }
  // Runs of rows the same distance apart: key row k has the teeth of row
  // k mod s (some of them empty), as a checkerboard has for s = 2, with now
  // and then a row of its own that cuts a run in two; over the same locks.
  for (int round = 0; round < 300; ++round) {
    const int32_t stride = pick(2, 4), h = pick(stride + 1, 24);
    const int32_t lock_rows = pick(h, 3 * h + 8), lock_cols = pick(1, 70);
    const int32_t dense_until = pick(0, lock_rows);
    const int dense = pick(20, 50), sparse = pick(1, 10);
    Matrix lock = filled(lock_rows, lock_cols, [&](int32_t r, int32_t) {
      return pick(0, 99) < (r < dense_until ? dense : sparse) ? 1 : 0;
    });
    const int32_t key_cols = pick(1, std::min(lock_cols, 6));
    std::vector<std::vector<int32_t>> teeth(static_cast<std::size_t>(stride),
                                            std::vector<int32_t>(static_cast<std::size_t>(key_cols)));
    for (std::vector<int32_t>& row : teeth)
      for (int32_t& tooth : row) tooth = pick(0, 2) == 0 ? 1 : 0;
    const int32_t own_row = pick(0, 3) == 0 ? pick(0, h - 1) : -1;
    Matrix key = filled(h, key_cols, [&](int32_t k, int32_t l) {
      if (k == own_row) return l == 0 ? 1 : 0;
      return teeth[static_cast<std::size_t>(k % stride)][static_cast<std::size_t>(l)];
    });
    cases.push_back({"rows " + std::to_string(stride) + " apart, round " + std::to_string(round),
                     static_cast<Matrix&&>(lock), static_cast<Matrix&&>(key)});
  }
  for (const Case& c : cases) EXPECT_EQ(disagreement(c.lock, c.key, {1, 50}), "") << c.name;
}

// Equal lock rows one after another share their dilations; two rows equal in
// their first 64 cells and apart after must not. Both rows are solid in
// columns 0 to 62 and open in 63; column 64 is solid in row 0 alone, so the
// two teeth fit only in row 1, from column 63 on.
TEST(FindPlacement, RowsApartPastTheFirstWordShareNothing) {
  const Matrix lock = filled(2, 65, [](int32_t r, int32_t c) { return c < 63 || (c == 64 && r == 0); });
  const Matrix key = from_rows({{1, 1}});
  const std::string want = "63,1";
  ASSERT_EQ(shown(plain_find_placement(lock, key)), want);
  for (const Strategy& strategy : strategies)
    EXPECT_EQ(shown(find_placement_tuned(lock, key, {0, strategy.method})), want) << strategy.name;
  EXPECT_EQ(disagreement(lock, key, {}), "");
}

// The key row after `k` with the same cells, or -1.
int32_t next_equal_row(const Matrix& key, int32_t k) {
  for (int32_t next = k + 1; next < key.rows; ++next)
    if (std::equal(matrix_row(key, k), matrix_row(key, k) + key.cols, matrix_row(key, next))) return next;
  return -1;
}

// The families whose cost lies in their runs of equal rows keep them: in V
// every key row but the two with a corner tooth comes back `distinct` rows
// later, and in Y each of the first 32 rows of a block of 40 comes back 8
// rows later and the last 8 never, with d distinct rows in all. A run cut
// short, or rows out of step, leaves the family easy while its tests pass.
TEST(Workloads, FamiliesOfRunsRepeatTheirRowsAtOneDistance) {
  struct Case {
    std::string_view name;
    int32_t size;
    // The row after key row k equal to it (or -1) that the family is built
    // with, for a key of h rows.
    int32_t (*want)(int32_t k, int32_t h);
    int32_t distinct_rows;
  };
  const Case cases[] = {
      // 240 rows: 21 distinct rows moved down to 20, a key of 103 rows.
      // The first and the last row differ from the rest by their corner teeth.
      {"V", 240, [](int32_t k, int32_t h) { return k == 0 || k + 20 >= h - 1 ? -1 : k + 20; }, 22},
      // 800 rows: 80 distinct rows, a key of 400.
      {"Y", 800, [](int32_t k, int32_t) { return k % 40 < 32 ? k + 8 : -1; }, 80},
  };
  for (const Case& c : cases) {
    const NamedWorkload* family = nullptr;
    for (const NamedWorkload& w : workloads)
      if (w.name == c.name) family = &w;
    ASSERT_NE(family, nullptr) << c.name;
    const Matrix key = family->make(c.size).key;
    int32_t distinct = 0;
    for (int32_t k = 0; k < key.rows; ++k) {
      const int32_t next = next_equal_row(key, k);
      EXPECT_EQ(next, c.want(k, key.rows)) << c.name << ", key row " << k << " of " << key.rows;
      bool seen = false;
      for (int32_t before = 0; before < k && !seen; ++before) seen = next_equal_row(key, before) == k;
      distinct += seen ? 0 : 1;
    }
    EXPECT_EQ(distinct, c.distinct_rows) << c.name;
  }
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
// Z as they were first measured.
TEST(Workloads, FullSizeAreTheMeasuredDialogues) {
  const std::pair<std::string_view, uint64_t> measured[] = {
      {"1", 0xe0570a54f3a6506du}, {"2", 0xe28b155c7df30ab5u}, {"3", 0x251cbb4025e530fcu},
      {"A", 0x73319c14adf20dd5u}, {"B", 0x1bf6ffeeabc7c914u}, {"C", 0x072cb814a66c1376u},
      {"F", 0x67840b13eec0ae74u}, {"G", 0x4a2039ffc0ac9975u}, {"D", 0x479c8110f57dd8a5u},
      {"E", 0x9bc80afe7ab7787cu}, {"H", 0x350e7bc6394f2674u}, {"I", 0x503ea8a2bbb8763fu},
      {"J", 0xaac732acf10f7865u}, {"K", 0xa28554a2075280ebu}, {"L", 0xf7ce398b8447196bu},
      {"M", 0x24f8069f4f40c23cu}, {"N", 0x1bd8589b0bb3c86du}, {"O", 0x3bd6e9d167a7af08u},
      {"P", 0x7459cf4e827dfe54u}, {"Q", 0x976445169b358707u}, {"R", 0x067089a21cff8c5eu},
      {"S", 0xa3336074ac9f21a5u}, {"T", 0x4271c587c7d8be6eu}, {"U", 0xcaa29261f43ff63eu},
      {"V", 0x9ff85d17dc563917u}, {"W", 0x3890bff6c4fe3402u}, {"X", 0xad747a2d1de5cfe6u},
      {"Y", 0x1084f1490e3a0faeu}, {"Z", 0x368b5df6ef953f64u}};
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

// What the search a row offset at a time can do without (the byte table,
// each pattern byte's place in it, the kept dilations, the solid cells'
// list, the windows) refused, one request at a time: the search goes on
// another way, to the same answer.
TEST(FindPlacement, EachStorageOfTheRowSearchRefusedInTurnLeavesTheAnswer) {
  std::mt19937 random(1219);
  const SearchTuning tunings[] = {
      {.budget = 0, .method = RowMethod::byte_table, .transform = TransformUse::never},
      {.budget = 0, .method = RowMethod::chosen, .runs = RowRuns::every, .transform = TransformUse::never}};
  for (int round = 0; round < 6; ++round) {
    const int32_t lock_cols = 70 + 37 * round, key_cols = 20 + 9 * round;
    Matrix lock = *make_matrix(40, lock_cols), key = *make_matrix(12, key_cols);
    for (int32_t r = 0; r < lock.rows; ++r)
      for (int32_t c = 0; c < lock_cols; ++c) matrix_row(lock, r)[c] = random() % 100 < 4 ? 1 : 0;
    // Rows repeated two apart, so that runs of them are laid as windows.
    for (int32_t k = 0; k < key.rows; ++k)
      for (int32_t l = 0; l < key_cols; ++l)
        matrix_row(key, k)[l] = k >= 4 ? matrix_row(key, k - 2)[l] : (random() % 100 < 30 ? 1 : 0);
    const Placement want = plain_find_placement(lock, key);
    for (const SearchTuning& tuning : tunings) {
      watch_storage();
      (void)find_placement_tuned(lock, key, tuning);
      const int64_t requests = storage_figures().requests;
      for (int64_t n = 1; n <= requests; ++n) {
        watch_storage({.refuse_at = n});
        const Placement found = find_placement_tuned(lock, key, tuning);
        EXPECT_TRUE(found.right == want.right && found.down == want.down)
            << "round " << round << ", request " << n << " of " << requests << " refused: found "
            << shown(found) << ", the plain search " << shown(want);
      }
      watch_storage();
    }
  }
}

}  // namespace
