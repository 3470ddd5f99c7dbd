// The processors keyfit may use, from the figures the system gives: the
// affinity mask first, the quota of a cgroup's cpu.max, and the texts of
// cpu.max and /proc/self/cgroup as Linux writes them.
#include "console/processors.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Feeds literal figures and texts to the functions that work out a processor count, so the results
// do not depend on the machine running the tests. The cases cover how mask, online count and quota
// combine, how cpu.max text becomes a quota, which cgroup line gives the path, and how mask bits
// are counted. Text that cannot be read is expected to give 0 or an empty path, the same answer as
// having no quota or no unified cgroup.
TEST(Processors, TheAffinityMaskThenThoseOnlineWithinTheQuota) {
  struct Case {
    std::string name;
    ProcessorFigures figures;
    int want;
  };
  // A figure left out of the braces keeps its default and counts as unknown. A known mask replaces
  // the online count, a quota can only lower the result, and the result stays within 1 to 1024: -1
  // online gives 1, and 5000 gives 1024.
  const Case cases[] = {
      // taskset -c 3 on a machine of 16.
      {"one in the mask", {.affinity = 1, .online = 16}, 1},
      {"two in the mask", {.affinity = 2, .online = 16}, 2},
      {"the whole machine in the mask", {.affinity = 16, .online = 16}, 16},
      {"no mask", {.online = 6}, 6},
      {"a quota below the mask", {.affinity = 8, .online = 16, .quota = 3}, 3},
      {"a quota above the mask", {.affinity = 2, .online = 16, .quota = 5}, 2},
      {"a quota below those online", {.online = 16, .quota = 1}, 1},
      {"nothing known", {}, 1},
      {"a failed sysconf", {.online = -1}, 1},
      {"more than any machine", {.online = 5000}, 1024},
  };
  for (const Case& c : cases) EXPECT_EQ(usable_processors(c.figures), c.want) << c.name;
}

TEST(Processors, CpuMaxIsTheQuotaOverThePeriodRoundedDownAndAtLeastOne) {
  struct Case {
    std::string name;
    std::string_view cpu_max;
    int want;  // 0: no quota
  };
  // 250000 over 100000 is 2.5 and gives 2; 50000 over 100000 rounds down to 0 and is raised to 1,
  // since 0 already means no quota. The largest unsigned 64-bit number is still read and then
  // capped, while one more than it counts as unreadable.
  const Case cases[] = {
      {"no quota", "max 100000\n", 0},
      {"half a processor", "50000 100000\n", 1},
      {"one and a half", "150000 100000\n", 1},
      {"two and a half", "250000 100000\n", 2},
      {"four exactly", "400000 100000\n", 4},
      {"a quota of nothing", "0 100000\n", 1},
      {"no line end", "300000 100000", 3},
      {"another period", "30000 10000\n", 3},
      {"more than any machine", "18446744073709551615 1\n", 1024},
      {"a number past 64 bits", "18446744073709551616 1\n", 0},
      {"a period of 0", "100000 0\n", 0},
      {"empty", "", 0},
      {"one field", "100000\n", 0},
      {"two blanks", "100000  100000\n", 0},
      {"a sign", "-100000 100000\n", 0},
      {"letters", "abc def\n", 0},
      {"a period of max", "100000 max\n", 0},
      {"the quota on the second line", "garbage\n200000 100000\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(cpu_max_processors(c.cpu_max), c.want) << c.name;
}

TEST(Processors, TheUnifiedCgroupIsThePathOfTheZeroLine) {
  struct Case {
    std::string name;
    std::string_view proc_self_cgroup;
    std::string_view want;
  };
  // The match has to be at the start of a line: "10::/not/this" holds "0::" from its second
  // character and must not count.
  const Case cases[] = {
      {"unified alone", "0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope"},
      {"the root", "0::/\n", "/"},
      {"hybrid, unified last", "2:cpu,cpuacct:/a\n1:name=systemd:/b\n0::/c\n", "/c"},
      {"no line end", "1:memory:/x\n0::/d", "/d"},
      {"v1 alone", "4:memory:/m\n3:cpu:/c\n", ""},
      {"a v1 line ending in 0::", "10::/not/this\n", ""},
      {"empty", "", ""},
      {"no path", "0::\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(unified_cgroup(c.proc_self_cgroup), c.want) << c.name;
}

TEST(Processors, TheBitsOfAMaskAreCountedInEveryByte) {
  const unsigned char none[16] = {};
  EXPECT_EQ(count_set_bits(none, sizeof none), 0);
  const unsigned char mask[5] = {0x01, 0x00, 0x80, 0xff, 0x12};
  EXPECT_EQ(count_set_bits(mask, sizeof mask), 1 + 0 + 1 + 8 + 2);
  // The size argument bounds the count: only the first two bytes are looked at, giving 1 + 0.
  EXPECT_EQ(count_set_bits(mask, 2), 1);
}

}  // namespace
