// The console's workers, on every platform: each runs its own work on its own
// pointer, and what it wrote is there once it is joined.
#include "console/threads.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Sum {
  uint64_t from = 0;
  uint64_t total = 0;
};

// Long enough that the workers overlap and the joins wait.
void add_up(void* context) {
  Sum& sum = *static_cast<Sum*>(context);
  for (uint64_t i = 0; i < 20'000'000; ++i) sum.total += (sum.from + i) % 7;
}

TEST(Workers, EachRunsItsWorkOnItsPointerAndItsResultIsThereAfterTheJoin) {
  constexpr int count = 4;
  Sum sums[count];
  Worker workers[count];
  for (int i = 0; i < count; ++i) {
    sums[i].from = static_cast<uint64_t>(i);
    ASSERT_TRUE(start_worker(workers[i], add_up, &sums[i])) << "worker " << i;
    EXPECT_TRUE(workers[i].started) << "worker " << i;
  }
  // Joined out of order: a join waits for its own worker, not for the first.
  for (int i : {2, 0, 3, 1}) {
    join_worker(workers[i]);
    EXPECT_FALSE(workers[i].started) << "worker " << i;
  }
  for (int i = 0; i < count; ++i) {
    Sum want{.from = static_cast<uint64_t>(i)};
    add_up(&want);
    EXPECT_EQ(sums[i].total, want.total) << "worker " << i;
  }
}

TEST(Workers, AWorkerJoinedCanBeStartedAgain) {
  Sum sum;
  Worker worker;
  ASSERT_TRUE(start_worker(worker, add_up, &sum));
  join_worker(worker);
  const uint64_t once = sum.total;
  ASSERT_TRUE(start_worker(worker, add_up, &sum));
  join_worker(worker);
  EXPECT_EQ(sum.total, 2 * once);
}

TEST(Workers, ThereIsAtLeastOneProcessor) { EXPECT_GE(processor_count(), 1); }

}  // namespace
