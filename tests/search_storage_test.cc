// The search's storage against its budget (search_cost.h), on the inputs
// that would take the most: a key of many distinct rows each repeated far
// apart (the windows), a key the lock's size less a margin (the run tables),
// a lock of few rows and very many columns (the byte table); and the whole
// dialogue against the documented bound. The storage is counted by
// tests/watched_storage.cc, which stands in for the program's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/orientation.h"
#include "core/search/key_masks.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "core/search/search_tuning.h"
#include "dialogue/dialogue.h"
#include "dialogue_text.h"
#include "memory_console.h"
#include "plain_search.h"
#include "watched_storage.h"

namespace {

Matrix matrix_of(int32_t rows, int32_t cols) {
  std::optional<Matrix> m = make_matrix(rows, cols);
  EXPECT_TRUE(m);
  return std::move(*m);
}

struct Family {
  std::string name;
  Matrix lock;
  Matrix key;
};

// S distinct key rows, each repeated 5 times S rows apart (row k has the
// teeth of row k mod S): laid as windows, each run would keep S windows of
// 11 rows, 11 S^2 words a word of the mask. The lock's solid cells are
// sparse, so that row offsets stay open.
Family windows_family(int32_t distinct, int32_t key_cols, int32_t lock_rows, int32_t lock_cols) {
  Family f{std::string("windows, ") + std::to_string(distinct) + " distinct rows 5 times",
           matrix_of(lock_rows, lock_cols), matrix_of(5 * distinct, key_cols)};
  for (int32_t k = 0; k < f.key.rows; ++k) {
    const int32_t p = k % distinct;
    matrix_row(f.key, k)[p % key_cols] = 1;
    matrix_row(f.key, k)[(p * 7 + 3) % key_cols] = 1;
  }
  for (int32_t r = 0; r < lock_rows; ++r)
    for (int32_t c = 0; c < lock_cols; ++c)
      if ((r * 31 + c * 17) % 97 == 0) matrix_row(f.lock, r)[c] = 5;
  return f;
}

// A key of random teeth the lock's size less a margin, over a random lock:
// every key row distinct, each with about width / 4 runs of teeth.
Family full_size_family(int32_t side, int32_t margin) {
  Family f{std::string("full-size key, ") + std::to_string(side) + std::string("^2 less ") +
               std::to_string(margin),
           matrix_of(side, side), matrix_of(side - margin, side - margin)};
  std::mt19937 random(side);
  for (int32_t r = 0; r < f.lock.rows; ++r)
    for (int32_t c = 0; c < f.lock.cols; ++c) matrix_row(f.lock, r)[c] = random() % 2;
  for (int32_t r = 0; r < f.key.rows; ++r)
    for (int32_t c = 0; c < f.key.cols; ++c) matrix_row(f.key, r)[c] = random() % 2;
  return f;
}

// The same with a comb for a key: a tooth every other column, each row with
// a gap of its own, so that every row is distinct and has width / 2 runs of
// teeth, as many as a row can have.
Family comb_family(int32_t side, int32_t margin) {
  Family f = full_size_family(side, margin);
  f.name = std::string("full-size comb, ") + std::to_string(side) + std::string("^2 less ") +
           std::to_string(margin);
  for (int32_t r = 0; r < f.key.rows; ++r)
    for (int32_t c = 0; c < f.key.cols; ++c)
      matrix_row(f.key, r)[c] = c % 2 == 0 && c / 2 != r % (f.key.cols / 2);
  return f;
}

// A lock of a few rows and very many columns, with a solid cell every 1000
// columns, and a key of half its width with random teeth, whose bytes ask
// for every entry of the byte table: the table of such a lock row passes
// the search's budget.
Family wide_family(int32_t lock_rows, int32_t lock_cols) {
  Family f{
      std::string("wide lock, ") + std::to_string(lock_rows) + std::string(" x ") + std::to_string(lock_cols),
      matrix_of(lock_rows, lock_cols), matrix_of(lock_rows / 2, lock_cols / 2)};
  for (int32_t r = 0; r < f.lock.rows; ++r)
    for (int32_t c = r * 7; c < f.lock.cols; c += 1000) matrix_row(f.lock, r)[c] = 1;
  std::mt19937 random(lock_cols);
  for (int32_t r = 0; r < f.key.rows; ++r)
    for (int32_t c = 0; c < f.key.cols; ++c) matrix_row(f.key, r)[c] = random() % 2;
  return f;
}

// A random key of `rows` rows of 20 columns over a lock 8 rows taller and 21
// columns wide: nearly every key row distinct (of 2^20 rows there can be),
// so the patterns, some 90 bytes each against 4 bytes a cell, would pass the
// budget, which grows with the lock's cells alone. The lock is random but
// for columns 1 to 20 of its rows from 8 on, which are open: the first fit
// is at 1 right, 8 down, as entered and turned over.
// A key that fits in no orientation, of numbers printed in 12 bytes each,
// as many cells as the lock: no search takes storage, and the texts of the
// turned keys, three times 12 bytes a key cell, would pass the bound were
// they printed ahead.
Family wide_numbers_family(int32_t side) {
  Family f{.name = "wide numbers", .lock = *make_matrix(side, side), .key = *make_matrix(side + 1, side - 1)};
  for (int32_t r = 0; r < f.key.rows; ++r)
    for (int32_t c = 0; c < f.key.cols; ++c) matrix_row(f.key, r)[c] = INT32_MIN;
  return f;
}

Family distinct_rows_family(int32_t rows) {
  Family f{std::to_string(rows) + " distinct rows of 20 columns", matrix_of(rows + 8, 21),
           matrix_of(rows, 20)};
  std::mt19937 random(rows);
  for (int32_t r = 0; r < f.lock.rows; ++r)
    for (int32_t c = 0; c < f.lock.cols; ++c) matrix_row(f.lock, r)[c] = r < 8 || c == 0 ? random() % 2 : 0;
  for (int32_t r = 0; r < f.key.rows; ++r)
    for (int32_t c = 0; c < f.key.cols; ++c) matrix_row(f.key, r)[c] = random() % 2;
  return f;
}

// A random key of `rows` rows of one column over a lock 8 rows taller, random
// in its top 8 rows and open below: one pattern, but a tooth row in every
// other key row, whose masks take 20 bytes each against 4 bytes a cell of
// the lock.
Family one_column_family(int32_t rows) {
  Family f{std::to_string(rows) + " rows of one column", matrix_of(rows + 8, 1), matrix_of(rows, 1)};
  std::mt19937 random(rows);
  for (int32_t r = 0; r < 8; ++r) matrix_row(f.lock, r)[0] = random() % 2;
  for (int32_t r = 0; r < f.key.rows; ++r) matrix_row(f.key, r)[0] = random() % 2;
  return f;
}

std::optional<Matrix> turned_copy(const Matrix& key, Orientation turn) {
  switch (turn) {
    case Orientation::turned_90:
      return rotate_90(key);
    case Orientation::turned_180:
      return rotate_180(key);
    case Orientation::turned_270:
      return rotate_270(key);
    default:
      return rotate_180(*rotate_180(key));
  }
}

int64_t budget_of(const Family& f) { return search_budget(f.lock, f.key); }

constexpr Orientation orientations[] = {Orientation::as_entered, Orientation::turned_90,
                                        Orientation::turned_180, Orientation::turned_270};

// Each orientation's search, forced a row offset at a time from the first
// and with no transform, and with its own choices but no transform, holds
// at most its budget at once, and answers as the plain search does.
void expect_within_budget(const Family& f) {
  const int64_t budget = budget_of(f);
  for (Orientation turn : orientations) {
    const std::optional<Matrix> turned = turned_copy(f.key, turn);
    ASSERT_TRUE(turned) << f.name;
    const Placement want = plain_find_placement(f.lock, *turned);
    for (const SearchTuning tuning : {SearchTuning{.budget = 0, .transform = TransformUse::never},
                                      SearchTuning{.transform = TransformUse::never}}) {
      watch_storage();
      const Placement got = find_turned_placement_tuned(f.lock, f.key, turn, tuning);
      const StorageFigures figures = storage_figures();
      const std::string where = f.name + std::string(", turned ") + std::to_string(static_cast<int>(turn)) +
                                ", budget " + std::to_string(tuning.budget);
      EXPECT_LE(figures.peak_bytes, budget) << where << ": budget " << budget;
      EXPECT_EQ(figures.held_bytes, 0) << where;
      EXPECT_EQ(got.right, want.right) << where;
      EXPECT_EQ(got.down, want.down) << where;
    }
  }
}

TEST(SearchStorage, WindowsOfRowsRepeatedFarApartStayWithinTheBudget) {
  // Laid as windows: 11 x 100^2 x 16 words, 14 MB, against a budget of 4.
  expect_within_budget(windows_family(100, 100, 700, 1100));
  // Small enough that every run fits: the same answers with the windows.
  expect_within_budget(windows_family(12, 40, 120, 200));
}

TEST(SearchStorage, AFullSizeKeyStaysWithinTheBudget) {
  // Run tables for the most runs a row could have: 1490 x 745 x 8 bytes,
  // 8.9 MB, against a budget of 7.6.
  expect_within_budget(full_size_family(1500, 10));
  // Exactly the runs there are, 1490 x 745 x 8 bytes as well.
  expect_within_budget(comb_family(1500, 10));
}

TEST(SearchStorage, AVeryWideLockStaysWithinTheBudget) {
  // A byte table of 256 x 9377 words, 19.2 MB, against a budget of 15.9
  // (the key has no placement turned, so two searches share the bound).
  expect_within_budget(wide_family(8, 600000));
}

TEST(SearchStorage, AKeyOfVeryManyDistinctRowsStaysWithinTheBudget) {
  // Patterns of 95,000 distinct rows, 8.3 MB, with the teeth, 2 MB, and
  // their members, 1.6, against a budget of 10.5: searched by the teeth.
  const Family f = distinct_rows_family(100000);
  Teeth teeth;
  ASSERT_TRUE(pack_teeth(f.key, Orientation::as_entered, teeth));
  Patterns patterns;
  ASSERT_EQ(find_patterns(teeth, patterns, INT64_MAX), PatternsFound::made);
  EXPECT_GT(teeth.storage + patterns.storage, budget_of(f)) << "the patterns fit: the family no longer tests";
  patterns = Patterns{};
  teeth = Teeth{};
  expect_within_budget(f);
}

TEST(SearchStorage, AKeyOfVeryManyRowsOfOneColumnStaysWithinTheBudget) {
  // Teeth of 500,000 tooth rows, 10 MB, against a budget of 8.3: searched
  // without them, by the transform where it is not forced off.
  const Family f = one_column_family(1000000);
  expect_within_budget(f);
  SearchReport report;
  const Placement got = find_turned_placement_reported(f.lock, f.key, Orientation::as_entered, {}, report);
  const Placement want = plain_find_placement(f.lock, f.key);
  EXPECT_EQ(report.answered_by, SearchKind::transform);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.down, want.down);
}

// Whether the search of some orientation of the key hands over to the
// transform.
bool reaches_the_transform(const Family& f) {
  for (Orientation turn :
       {Orientation::as_entered, Orientation::turned_90, Orientation::turned_180, Orientation::turned_270}) {
    SearchReport report;
    find_turned_placement_reported(f.lock, f.key, turn, {}, report);
    if (report.answered_by == SearchKind::transform) return true;
  }
  return false;
}

// The whole dialogue, its lock and key and turned copies included, with the
// four orientations searched at once on four threads: within the bound
// without the transform, less what the program holds apart, where no search
// reaches the transform; within the bound with it where one does.
TEST(SearchStorage, AWholeDialogueStaysWithinTheDocumentedBound) {
  const Family families[] = {windows_family(100, 100, 700, 1100), wide_family(8, 600000),
                             full_size_family(1500, 10), distinct_rows_family(100000),
                             wide_numbers_family(1000)};
  for (const Family& f : families) {
    const int64_t cells = cells_storage(f.lock) + cells_storage(f.key);
    const int64_t bound = run_storage_bound(cells, reaches_the_transform(f)) - storage_held_apart;
    const std::string input = dialogue_input(f.lock, f.key);
    MemoryConsole m;
    bind_memory_console(m, input, 1 << 16, 1 << 16);
    watch_storage();
    const int status = run_dialogue(m.console, 4);
    const StorageFigures figures = storage_figures();
    EXPECT_EQ(status, 0) << f.name << ": " << m.errors;
    EXPECT_LE(figures.peak_bytes, bound) << f.name << ": cells " << cells;
  }
}

}  // namespace

namespace {

// A run of equal key rows laid as one window costs about the same whatever
// its length, a lock row at a time (the note of search_by_row_offsets.cc):
// here a key of 200 rows of one tooth over a lock 64 columns wide, whose
// first fit is at row offset 0, so 200 lock rows are searched. Laid one by
// one, its rows would cost 200 x 200 / 2 updates of the masks.
TEST(SearchStorage, ARunOfEqualRowsIsLaidAsOneWindow) {
  Matrix lock = matrix_of(400, 64);
  Matrix key = matrix_of(200, 1);
  for (int32_t r = 0; r < lock.rows; ++r) matrix_row(lock, r)[r % 8] = 1;
  for (int32_t r = 0; r < key.rows; ++r) matrix_row(key, r)[0] = 1;
  Teeth teeth;
  ASSERT_TRUE(pack_teeth(key, Orientation::as_entered, teeth));
  Patterns patterns;
  const int64_t budget = search_budget(lock, key);
  ASSERT_EQ(find_patterns(teeth, patterns, budget), PatternsFound::made);
  const LastOffsets last{.down = lock.rows - key.rows, .right = lock.cols - key.cols};
  const std::optional<Searched> searched =
      search_by_row_offsets(lock, teeth, patterns, last, 0, INT64_MAX, {}, budget);
  ASSERT_TRUE(searched);
  ASSERT_TRUE(searched->fit);
  EXPECT_EQ(searched->fit->down, 0);
  EXPECT_EQ(searched->fit->right, 8);
  const int64_t span_words = 1;
  const int64_t rows_searched = key.rows;
  // What each lock row costs whatever is open: packed, a word operation a
  // cell, then compared and kept; its solid cells listed; the one run and
  // the one pattern walked.
  const int64_t lock_row = lock.cols + 4 * row_words(span_words, 1) + 1 + 2;
  const int64_t each_row =
      row_words(span_words, 1) + (window_update_cost + clash_update_cost) * span_words + lock_row;
  EXPECT_LE(searched->work, 2 * rows_searched * each_row);
}

}  // namespace
