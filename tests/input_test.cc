// Reading numbers the way "%d" does.
#include "text/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "memory_console.h"

namespace {

// Runs `reads` reads over text and shows each as its value, or "-" for a
// failed read, with the target set to 99 beforehand so a failed read shows as
// leaving it alone.
std::string reads_of(const std::string& text, int reads, std::size_t chunk) {
  MemoryConsole m;
  bind_memory_console(m, text, chunk);
  std::string shown;
  for (int i = 0; i < reads; ++i) {
    int32_t target = 99;
    const bool ok = read_int(m.console.in, target);
    if (!ok && target != 99) return "target changed by a failed read";
    shown += (ok ? std::to_string(target) : "-") + (i + 1 < reads ? " " : "");
  }
  return shown;
}

TEST(ReadInt, Spellings) {
  struct Case {
    const char* name;
    std::string text;
    int reads;
    std::string want;
  };
  const Case cases[] = {
      {"several on a line", "3 4\n5", 4, "3 4 5 -"},
      {"all six white-space characters", " \t\n\v\f\r7\r\n8", 2, "7 8"},
      {"plus sign", "+7", 1, "7"},
      {"minus zero", "-0", 1, "0"},
      {"negative", "-12 x", 2, "-12 -"},
      {"lone minus before a blank fails once", "- 5", 2, "- 5"},
      {"two signs fail once", "--1", 2, "- -1"},
      {"sign then letter sticks", "-a 1", 3, "- - -"},
      {"letters after digits stay", "12abc 3", 3, "12 - -"},
      {"hex is a zero then a stuck x", "0x1", 3, "0 - -"},
      {"end of input", "", 2, "- -"},
      {"end of input after a sign", "4 -", 3, "4 - -"},
      {"end of input after white space", "4 \n ", 2, "4 -"},
      {"a stuck character is never used up", "1;2", 4, "1 - - -"},
      {"bytes above 127 are not white space",
       "\xa0"
       "1",
       2, "- -"},
      {"NUL is not white space",
       std::string("\0"
                   "1",
                   2),
       1, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reads_of(c.text, c.reads, 4096), c.want) << c.name;
    // Handed over a byte at a time, numbers straddle every refill.
    EXPECT_EQ(reads_of(c.text, c.reads, 1), c.want) << c.name << ", a byte at a time";
  }
}

TEST(ReadInt, OutOfRangeStandsForTheNearerBound) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"largest", "2147483647", "2147483647"},
      {"one past the largest", "2147483648", "2147483647"},
      {"far past the largest", "99999999999", "2147483647"},
      {"smallest", "-2147483648", "-2147483648"},
      {"one past the smallest", "-2147483649", "-2147483648"},
      {"far past the smallest", "-99999999999999999999", "-2147483648"},
      {"leading zeros do not count", "000000000000000000002147483647", "2147483647"},
      {"many digits are all used up", "123456789012345678901234567890 5", "2147483647 5"},
      {"plus and a long number", "+40000000000 -1", "2147483647 -1"},
  };
  for (const Case& c : cases) {
    const int reads = c.want.find(' ') == std::string::npos ? 1 : 2;
    EXPECT_EQ(reads_of(c.text, reads, 4096), c.want) << c.name;
    EXPECT_EQ(reads_of(c.text, reads, 3), c.want) << c.name << ", three bytes at a time";
  }
}

TEST(ReadInt, WritesOutPendingPromptsBeforeWaitingForInput) {
  MemoryConsole m;
  bind_memory_console(m, "1 2\n3", 4);
  put_text(m.console.out, "first?");
  int32_t target = 0;
  read_int(m.console.in, target);
  ASSERT_EQ(m.seen_at_fill.size(), 1u);
  EXPECT_EQ(m.seen_at_fill[0], 6u) << "the prompt is out before the first read";

  // The next number is already in the buffer: no wait, so no write.
  put_text(m.console.out, "second?");
  read_int(m.console.in, target);
  EXPECT_EQ(m.seen_at_fill.size(), 1u);
  EXPECT_EQ(m.output, "first?");
}

}  // namespace
