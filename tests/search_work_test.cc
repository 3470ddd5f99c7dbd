// The search's cost as a tested property, like its answers: the checks of
// search_work.h on the typical workloads, the adversaries and the hard
// families, each in every orientation and with every strategy forced and
// chosen, and on inputs built to show one handover each.
#include "search_work.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/orientation.h"
#include "core/search/search_tuning.h"
#include "workloads.h"

namespace {

using search_work::disagreement;
using search_work::Documented;
using search_work::documented;
using search_work::fault_in;
using search_work::strategies;
using search_work::Strategy;

// Sizes of 0 or less have no cells: a key of them fits at once, and nothing
// is read, whatever the other sizes (as the dialogue may be given them).
TEST(SearchWork, SizesWithoutCellsSpendNothing) {
  struct Case {
    const char* name;
    int32_t lock_rows, lock_cols, key_rows, key_cols;
  };
  const Case cases[] = {{"negative sizes all round", 3, INT32_MIN, INT32_MIN, INT32_MIN},
                        {"key of no rows", 4, 5, 0, 7},
                        {"key of negative width", 4, 5, 2, -3},
                        {"lock of no cells", 0, 0, 1, 1}};
  for (const Case& c : cases) {
    const Matrix lock = *make_matrix(c.lock_rows, c.lock_cols), key = *make_matrix(c.key_rows, c.key_cols);
    EXPECT_EQ(disagreement(lock, key), "") << c.name;
    for (const Strategy& strategy : strategies) {
      SearchReport report;
      find_turned_placement_reported(lock, key, Orientation::as_entered, strategy.tuning, report);
      EXPECT_EQ(report.steps, 0) << c.name << ", " << strategy.name;
    }
  }
}

// The workloads at the sizes where each is tested against the plain search.
TEST(SearchWork, EveryWorkloadAtItsTestSize) {
  for (const NamedWorkload& workload : workloads) {
    const Workload w = workload.make(workload.test_size);
    EXPECT_EQ(disagreement(w.lock, w.key), "") << workload.name << " at " << workload.test_size;
  }
}

// The typical workloads at their full size, and the hard families at sizes
// where the row search reaches the limit, or its bound says it would: the
// tall locks before their first row offset is complete, the wide row within
// its one lock row, the corner pair at once.
TEST(SearchWork, HardFamiliesWhereTheLimitIsReached) {
  struct Case {
    std::string_view name;
    int32_t size;
  };
  const Case cases[] = {{"1", 1500}, {"2", 60},   {"3", 50},    {"R", 400},    {"S", 4000},
                        {"T", 4000}, {"T", 6000}, {"U", 40000}, {"U", 200000}, {"V", 800},
                        {"W", 1500}, {"X", 300},  {"Y", 4000},  {"Z", 8000}};
  for (const Case& c : cases)
    for (const NamedWorkload& workload : workloads)
      if (workload.name == c.name) {
        const Workload w = workload.make(c.size);
        EXPECT_EQ(disagreement(w.lock, w.key), "") << c.name << " at " << c.size;
      }
}

// What one search spent, as entered, with the chooser's own choices or
// others.
SearchReport report_of(const Workload& w, SearchTuning tuning = {}) {
  SearchReport report;
  find_turned_placement_reported(w.lock, w.key, Orientation::as_entered, tuning, report);
  return report;
}

// A lock of one row has one row offset, which its one lock row completes;
// a key row half as wide costs more to lay than the transform. The row
// search's bound says so, and the transform, a correlation of one row, is
// used at once; at the limit alone, the limit looked at within that lock row
// hands it over before the dilation that would pass it.
TEST(SearchWork, OneRowLockReachesTheTransform) {
  const Workload w = wide_row(1000000);
  const SearchReport chosen = report_of(w);
  EXPECT_EQ(chosen.answered_by, SearchKind::transform);
  EXPECT_GT(chosen.row_offsets_bound, chosen.transform_limit);
  const SearchReport report = report_of(w, {.transform = TransformUse::at_limit});
  ASSERT_EQ(report.answered_by, SearchKind::transform);
  ASSERT_GE(report.handover_count, 1u);
  const Handover& last = report.handovers[report.handover_count - 1];
  EXPECT_EQ(last.from, SearchKind::row_offsets);
  EXPECT_EQ(last.next_down, 0);
  EXPECT_GT(last.step_not_taken, 0);
  EXPECT_LT(last.work, report.transform_limit);
}

// The corner pair, large enough for the row search's bound to pass the
// limit: the transform at once, with little work before it.
TEST(SearchWork, CornerPairGoesToTheTransformAtOnce) {
  const Workload w = corner_pair(1200, 1200, 600, 600);
  const SearchReport report = report_of(w);
  ASSERT_EQ(report.answered_by, SearchKind::transform);
  ASSERT_EQ(report.handover_count, 1u);
  EXPECT_GT(report.row_offsets_bound, report.transform_limit);
  EXPECT_LT(report.handovers[0].work, report.transform_limit / 10);
}

// A lock whose top half is solid, which the search placement by placement
// gets through at a row test a placement, above the tall lock with irregular
// equal rows: the row search starts half way down, where its key rows' walk
// soon passes the limit, which is still the cost of a transform of the
// whole grid.
TEST(SearchWork, LimitPastTheFirstRowOffsetsIsTheWholeGrids) {
  const int32_t solid_rows = 4000;
  const Workload below = tall_irregular(4000, 2000, 64, true);
  Matrix lock = filled(solid_rows + below.lock.rows, 2, [&](int32_t r, int32_t c) {
    return r < solid_rows ? 1 : matrix_row(below.lock, r - solid_rows)[c];
  });
  const Workload w = {static_cast<Matrix&&>(lock), filled(below.key.rows, 2, [&](int32_t k, int32_t l) {
                        return matrix_row(below.key, k)[l];
                      })};
  const Documented doc = documented(w.lock, w.key, Orientation::as_entered);
  for (const Strategy& strategy : {strategies[0], strategies[1]}) {
    const SearchReport report = report_of(w, strategy.tuning);
    ASSERT_GE(report.handover_count, 1u) << strategy.name;
    EXPECT_GE(report.handovers[0].next_down, solid_rows) << strategy.name;
    EXPECT_EQ(report.answered_by, SearchKind::transform) << strategy.name;
    EXPECT_EQ(fault_in(report, doc, strategy), "") << strategy.name;
  }
}

// A wide key of random teeth over a lock with one cell in a hundred solid:
// each row test meets a solid cell within its first few words, so placement
// by placement reads a few words a placement, not the key row's hundreds,
// and answers within its budget, with no handover; counted as if each test
// read every word of its row, the budget would run out and the work go to
// the transform.
TEST(SearchWork, RowTestsThatClashEarlyAreCountedAsRead) {
  PythonRandom random = python_random(8);
  Matrix lock = filled(20, 40000, [&](int32_t, int32_t) { return random_real(random) < 0.01 ? 1 : 0; });
  Matrix key = filled(10, 20000, [&](int32_t, int32_t) { return random_real(random) < 0.3 ? 1 : 0; });
  const Workload w = {static_cast<Matrix&&>(lock), static_cast<Matrix&&>(key)};
  const SearchReport report = report_of(w);
  EXPECT_EQ(report.answered_by, SearchKind::placements);
  EXPECT_EQ(report.handover_count, 0u);
  EXPECT_LT(report.work, report.transform_limit / 10);
  EXPECT_EQ(fault_in(report, documented(w.lock, w.key, Orientation::as_entered), strategies[0]), "");
}

// The search that settles the orientation is the one reported: placement by
// placement where its budget lasts to a fit, or through every placement to
// none; with no budget, the search a row offset at a time it hands over to.
TEST(SearchWork, TheSearchThatSettlesIsTheOneThatAnswers) {
  struct Case {
    const char* name;
    int32_t solid_rows;  // of the lock, from the top; the rest open
    SearchTuning tuning;
    std::string_view want_fit;
    SearchKind want_answered_by;
    std::size_t want_handovers;
  };
  const Case cases[] = {
      {"a fit within the budget",
       3,
       {.budget = 1000000, .transform = TransformUse::never},
       "0,3",
       SearchKind::placements,
       0},
      {"no fit within the budget",
       40,
       {.budget = 1000000, .transform = TransformUse::never},
       "none",
       SearchKind::placements,
       0},
      {"no budget: a fit a row offset at a time",
       3,
       {.budget = 0, .transform = TransformUse::never},
       "0,3",
       SearchKind::row_offsets,
       1},
      {"no budget: no fit a row offset at a time",
       40,
       {.budget = 0, .transform = TransformUse::never},
       "none",
       SearchKind::row_offsets,
       1},
  };
  for (const Case& c : cases) {
    const Workload w = {filled(40, 30, [&](int32_t r, int32_t) { return r < c.solid_rows ? 1 : 0; }),
                        filled(2, 2, [](int32_t, int32_t) { return 1; })};
    SearchReport report;
    const Placement p =
        find_turned_placement_reported(w.lock, w.key, Orientation::as_entered, c.tuning, report);
    const std::string fit = p.right < 0 ? "none" : std::to_string(p.right) + "," + std::to_string(p.down);
    EXPECT_EQ(fit, c.want_fit) << c.name;
    EXPECT_EQ(report.answered_by, c.want_answered_by) << c.name;
    EXPECT_EQ(report.handover_count, c.want_handovers) << c.name;
  }
}

// A key of teeth in every cell, one run of equal rows, over a tall lock
// with few solid cells: laid as one window, each lock row costs a few words
// whatever the key's height. The row search's bound says so and the search
// goes a row offset at a time to its end; counted as if each lock row
// walked every key row, the bound would pass the limit and send it to the
// transform at once, at many times the cost.
TEST(SearchWork, OneRunOfEqualRowsOverATallLockIsNotSentToTheTransform) {
  PythonRandom random = python_random(11);
  Matrix lock = filled(12000, 30, [&](int32_t, int32_t) { return random_real(random) < 0.0005 ? 1 : 0; });
  const Workload w = {static_cast<Matrix&&>(lock), filled(3600, 3, [](int32_t, int32_t) { return 1; })};
  const SearchReport report = report_of(w);
  EXPECT_EQ(report.answered_by, SearchKind::row_offsets);
  // A fifth of the transform's cost, where the cost counted as above would
  // pass it thousands of times.
  EXPECT_LT(report.row_offsets_bound, report.transform_limit / 5);
  EXPECT_LT(report.work, report.transform_limit / 5);
  EXPECT_EQ(fault_in(report, documented(w.lock, w.key, Orientation::as_entered), strategies[0]), "");
}

}  // namespace
