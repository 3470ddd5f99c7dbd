// The preconditions of the search's parts, each broken alone, stop a build
// with its assertions on: the key as masks of teeth, the searches the
// chooser hands the row offsets to, the search by transform and the
// transform itself. The whole assertion is matched, so that one half of it
// taken away fails here too. Where NDEBUG is set there is nothing to test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>

#include "core/search/key_masks.h"
#include "core/search/search_by_transform.h"
#include "core/search/search_parts.h"
#include "matrix_rows.h"
#include "text/storage.h"
#include "transform/fourier.h"

namespace {

// One broken precondition: `name` labels a failure, `call` is the statement meant to die, and
// `assertion` is a regular expression looked for in what the dying process prints. It has to
// follow the source text of the assert, so rewording an assert means rewording it here. A plus
// sign in it is written `\\+`, since a bare one would be a repetition.
struct Case {
  const char* name;
  std::function<void()> call;
  const char* assertion;
};

// EXPECT_DEATH runs each call in a child process, so a call that stops leaves this process and the
// later cases untouched. A case that fails to stop is reported by name and the loop goes on.
void expect_each_to_stop(const Case* first, const Case* end) {
  for (const Case* c = first; c != end; ++c) EXPECT_DEATH(c->call(), c->assertion) << c->name;
}

// A lock of 3 x 4 with one solid cell, a key of 2 x 2 with two teeth, and
// one with none; the teeth and patterns of both as entered.
struct Pieces {
  Matrix lock = from_rows({{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}});
  Matrix key = from_rows({{1, 0}, {0, 1}});
  // The -1 is there to show that a cell can be other than 0 and still be no tooth: the count
  // expected below is 0.
  Matrix toothless = from_rows({{0, 0}, {0, -1}});
  Teeth teeth, no_teeth;
  Patterns patterns;
  // The sizes of lock and key give these: 3 - 2 = 1 row down and 4 - 2 = 2 columns right.
  LastOffsets last = {.down = 1, .right = 2};
  Pieces() {
    // The order matters: the patterns are found from `teeth`, so these must be packed first, and
    // && stops at the first step that fails. INT64_MAX leaves the patterns' storage without a
    // practical limit.
    const bool packed = pack_teeth(key, Orientation::as_entered, teeth) &&
                        pack_teeth(toothless, Orientation::as_entered, no_teeth) &&
                        find_patterns(teeth, patterns, INT64_MAX) == PatternsFound::made;
    // EXPECT and not ASSERT, because a fatal assertion returns from its function with a value,
    // which a constructor cannot do.
    EXPECT_TRUE(packed) << "the pieces' storage";
    EXPECT_EQ(teeth.count, 2u);
    EXPECT_EQ(no_teeth.count, 0u);
  }
};

TEST(KeyMasksDeathTest, PatternsOfAKeyWithNoToothStopACheckedBuild) {
#ifdef NDEBUG
  // The skip returns from the test, so nothing below it runs in such a build.
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  Pieces p;
  Patterns patterns;
  const Case cases[] = {
      {"the patterns of a key with no tooth", [&] { (void)find_patterns(p.no_teeth, patterns, INT64_MAX); },
       "teeth.count > 0"},
  };
  expect_each_to_stop(std::begin(cases), std::end(cases));
}

TEST(SearchPartsDeathTest, PreconditionsOfTheSearchesStopACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  Pieces p;
  const char* by_placements = "teeth.count > 0 && last.down >= 0 && last.right >= 0";
  const char* by_row_offsets =
      "teeth.count > 0 && last.down >= 0 && last.right >= 0 && start >= 0 && start <= last.down \\+ 1";
  // The closure holds `teeth` by reference, so it must be given a member of `p`, which outlives
  // the cases; `last` is copied because callers pass temporaries.
  auto placements = [&](const Teeth& teeth, LastOffsets last) {
    return [&p, &teeth, last] { (void)search_by_placements(p.lock, teeth, last, 1000, INT64_MAX); };
  };
  auto row_offsets = [&](const Teeth& teeth, LastOffsets last, int64_t start) {
    return [&p, &teeth, last, start] {
      (void)search_by_row_offsets(p.lock, teeth, p.patterns, last, start, INT64_MAX, {}, INT64_MAX);
    };
  };
  // Each case spoils one operand and keeps the others valid. With last.down = 1, a start of 2 is
  // still allowed, so 3 is the smallest that is too large.
  const Case cases[] = {
      {"placement by placement, a key with no tooth", placements(p.no_teeth, p.last), by_placements},
      {"placement by placement, no row offset", placements(p.teeth, {.down = -1, .right = 2}), by_placements},
      {"placement by placement, no column offset", placements(p.teeth, {.down = 1, .right = -1}),
       by_placements},
      {"a row offset at a time, a key with no tooth", row_offsets(p.no_teeth, p.last, 0), by_row_offsets},
      {"a row offset at a time, no row offset", row_offsets(p.teeth, {.down = -1, .right = 2}, 0),
       by_row_offsets},
      {"a row offset at a time, no column offset", row_offsets(p.teeth, {.down = 1, .right = -1}, 0),
       by_row_offsets},
      {"a row offset at a time, from before the first", row_offsets(p.teeth, p.last, -1), by_row_offsets},
      // Past the last but one: the last row offset + 1 is where a search
      // that has searched them all stands.
      {"a row offset at a time, from past the end", row_offsets(p.teeth, p.last, 3), by_row_offsets},
  };
  expect_each_to_stop(std::begin(cases), std::end(cases));
}

TEST(SearchByTransformDeathTest, PreconditionsStopACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  Pieces p;
  // Against the lock of 3 x 4, `tall` leaves 3 - 4 = -1 row offsets down and `wide` leaves 4 - 5 =
  // -1 to the right. Turned by 90, `wide` has 5 rows and fails on the rows instead.
  const Matrix tall = from_rows({{1}, {0}, {0}, {1}}), wide = from_rows({{1, 0, 0, 0, 1}});
  const char* placed = "last_down >= 0 && last_right >= 0 && start >= 0";
  auto search = [&](const Matrix& key, Orientation turn, int64_t start) {
    return [&p, &key, turn, start] {
      // Made inside the closure, so that no case starts from what another left in it.
      SharedLock shared;
      (void)search_by_transform(p.lock, key, turn, start, shared);
    };
  };
  const Case cases[] = {
      {"the cost on a lock of no rows", [] { (void)transform_cost(0, 4, false); },
       "lock_rows >= 1 && lock_cols >= 1"},
      {"the cost on a lock of no columns", [] { (void)transform_cost(3, 0, true); },
       "lock_rows >= 1 && lock_cols >= 1"},
      {"a key taller than the lock", search(tall, Orientation::as_entered, 0), placed},
      {"a key wider than the lock", search(wide, Orientation::as_entered, 0), placed},
      {"a key taller than the lock once turned", search(wide, Orientation::turned_90, 0), placed},
      {"from before the first row offset", search(p.key, Orientation::as_entered, -1), placed},
      {"a key with no tooth", search(p.toothless, Orientation::as_entered, 0), "teeth > 0"},
  };
  expect_each_to_stop(std::begin(cases), std::end(cases));
}

// Callbacks that only satisfy the signatures: the assertions are expected to stop the call before
// either matters.
void fill_nothing(const void*, int64_t, int64_t, const RowPlaces&) {}
bool take_nothing(void*, int64_t, const double*, std::size_t) { return false; }

TEST(FourierDeathTest, PreconditionsStopACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  // A grid of 4 x 6, its whole spectrum, and all of it but the first row.
  std::optional<FourierGrid> made = make_fourier_grid(4, 6);
  // Fatal, since the next line dereferences `made`.
  ASSERT_TRUE(made);
  const FourierGrid& grid = *made;
  std::optional<FourierScratch> scratch = make_fourier_scratch(grid);
  Storage<double> values = zeroed_storage<double>(spectrum_doubles(grid, 4));
  ASSERT_TRUE(scratch && values);
  const SpectrumRows whole = whole_spectrum(grid, values.get());
  // Holds rows 1 to 3 of the grid's 4, so it can break the conditions on where a spectrum starts
  // and ends.
  const SpectrumRows below_first = {.values = values.get(), .first = 1, .count = 3};
  const char* forward =
      "filled_rows >= 0 && filled_rows <= grid.rows && to.first == 0 && filled_rows <= to.count";
  const char* columns = "whole.first == 0 && whole.count == grid.rows";
  const char* inverse =
      "first >= spectrum.first && end <= spectrum.first \\+ spectrum.count && end <= grid.rows";
  FourierScratch& s = *scratch;
  auto rows_in = [&](int64_t filled, SpectrumRows to) {
    return [&grid, &s, filled, to] { forward_rows(grid, fill_nothing, nullptr, filled, to, s); };
  };
  auto rows_out = [&](SpectrumRows from, int64_t first, int64_t end) {
    return [&grid, &s, from, first, end] { inverse_rows(grid, from, first, end, take_nothing, nullptr, s); };
  };
  // Two rows into `below_first` are within its count of 3, so only its start at row 1 is wrong.
  // Going out, rows 0 to 2 begin before its first row, while an end of 5 passes 1 + 3 = 4.
  const Case cases[] = {
      {"the size for no value", [] { (void)fourier_size(0); }, "count >= 1"},
      {"the size for fewer than no values", [] { (void)fourier_size(-5); }, "count >= 1"},
      {"fewer than no rows in", rows_in(-1, whole), forward},
      {"more rows in than the grid's", rows_in(5, whole), forward},
      {"rows in from below the first", rows_in(2, below_first), forward},
      {"more rows in than are held", rows_in(4, below_first), forward},
      {"the columns of part of a spectrum", [&] { forward_columns(grid, below_first, s); }, columns},
      {"the columns back of part of a spectrum", [&] { inverse_columns(grid, below_first, s); }, columns},
      {"rows out from above those held", rows_out(below_first, 0, 2), inverse},
      {"rows out past those held", rows_out(below_first, 1, 5), inverse},
  };
  expect_each_to_stop(std::begin(cases), std::end(cases));
}

}  // namespace
