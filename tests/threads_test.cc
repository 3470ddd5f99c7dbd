// The console's workers, on every platform: each runs its own work on its own
// pointer, and what it wrote is there once it is joined.
#include "console/threads.h"

#include <gtest/gtest.h>

#include <cstddef>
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

void mark_ran(void* ran) { *static_cast<bool*>(ran) = true; }

// A stack larger than any address space: no system can start its thread.
constexpr std::size_t too_large_a_stack = SIZE_MAX / 16 * 15;

// The dialogue searches on its own thread what a worker that could not start
// was to search: counted as started, that worker's orientations would be
// searched by no one.
TEST(Workers, AWorkerWhoseThreadCannotStartIsNotCountedAsStarted) {
  bool ran = false;
  Worker worker{.stack_size = too_large_a_stack};
  EXPECT_FALSE(start_worker(worker, mark_ran, &ran));
  EXPECT_FALSE(worker.started);
  // A failed start leaves nothing to undo: with a stack that fits, the same
  // worker starts.
  worker.stack_size = 1 << 20;
  ASSERT_TRUE(start_worker(worker, mark_ran, &ran));
  EXPECT_TRUE(worker.started);
  join_worker(worker);
  EXPECT_TRUE(ran);
}

}  // namespace
