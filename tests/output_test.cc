// Buffered output: decimal text counted up in place, and the room check for
// writing straight into the buffer.
#include "text/output.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_console.h"

namespace {

TEST(CountUp, CarriesThroughEveryDigit) {
  struct Case {
    const char* name;
    std::string number;
    std::string want;
  };
  const Case cases[] = {
      {"zero", "0", "1"},
      {"no carry", "41", "42"},
      {"one carry", "19", "20"},
      {"carry in the middle", "1099", "1100"},
      {"9 grows", "9", "10"},
      {"99 grows", "99", "100"},
      {"999 grows", "999", "1000"},
      {"nine nines grow", "999999999", "1000000000"},
      {"the largest count", "2147483646", "2147483647"},
  };
  for (const Case& c : cases) {
    // Room after the digits for the one a carry out of the first digit adds,
    // and a guard that nothing else is touched.
    std::string text = c.number + "#~";
    char* const first = text.data();
    char* const end = count_up(first, first + c.number.size());
    EXPECT_EQ(std::string(first, end), c.want) << c.name;
    const std::size_t grown = c.want.size() - c.number.size();
    EXPECT_EQ(text.substr(c.want.size()), std::string("#~").substr(grown)) << c.name << ": bytes after it";
  }
}

TEST(RoomFor, CountsWholePiecesAndFlushesWhenNotOneFits) {
  MemoryConsole m;
  bind_memory_console(m, "", 4096, 64);
  put_text(m.console.out, std::string(40, 'a'));
  EXPECT_EQ(room_for(m.console.out, 12), 2u) << "24 bytes left";
  EXPECT_EQ(m.output, "") << "nothing flushed while a piece fits";
  EXPECT_EQ(room_for(m.console.out, 30), 2u) << "flushed, then 64 bytes left";
  EXPECT_EQ(m.output, std::string(40, 'a'));

  Output none;
  EXPECT_EQ(room_for(none, 12), 0u) << "no buffer";

  MemoryConsole tiny;
  bind_memory_console(tiny, "", 4096, 1);
  EXPECT_EQ(room_for(tiny.console.out, minimum_capacity), 1u)
      << "a buffer asked for too small holds the minimum";
}

}  // namespace
