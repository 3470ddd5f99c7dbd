// The processors counted on Windows are those of the process's affinity mask,
// which start /affinity and the Task Manager set.
#include <gtest/gtest.h>
#include <windows.h>

#include <bit>

#include "console/threads.h"

namespace {

TEST(ProcessorCount, ThoseOfTheProcessAffinityMask) {
  const HANDLE process = GetCurrentProcess();
  DWORD_PTR whole = 0;
  DWORD_PTR system = 0;
  ASSERT_NE(GetProcessAffinityMask(process, &whole, &system), 0);
  ASSERT_EQ(processor_count(), std::popcount(whole)) << "the whole mask";
  for (int count : {1, 2, 3}) {
    // The first count processors of the mask.
    DWORD_PTR pinned = 0;
    for (DWORD_PTR rest = whole; rest != 0 && std::popcount(pinned) < count; rest &= rest - 1)
      pinned |= rest & (~rest + 1);
    if (std::popcount(pinned) < count) continue;
    ASSERT_NE(SetProcessAffinityMask(process, pinned), 0) << count << " processors";
    EXPECT_EQ(processor_count(), count) << "a mask of " << count << " processors";
    ASSERT_NE(SetProcessAffinityMask(process, whole), 0);
  }
}

}  // namespace
