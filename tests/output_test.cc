// Buffered output: the room for writing straight into the buffer, and its
// commit.
#include "text/output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "memory_console.h"

namespace {

TEST(RoomFor, CountsWholePiecesAndFlushesWhenNotOneFits) {
  MemoryConsole m;
  bind_memory_console(m, "", 4096, 64);
  put_text(m.console.out, std::string(40, 'a'));
  const Room some = room_for(m.console.out, 12);
  EXPECT_EQ(some.pieces, 2u) << "24 bytes left";
  EXPECT_EQ(m.output, "") << "nothing flushed while a piece fits";
  // What is written there goes out after what was put before, once committed.
  std::memcpy(some.at, "bb", 2);
  commit(m.console.out, some.at + 2);
  const Room flushed = room_for(m.console.out, 30);
  EXPECT_EQ(flushed.pieces, 2u) << "flushed, then 64 bytes left";
  EXPECT_EQ(m.output, std::string(40, 'a') + "bb");
  std::memcpy(flushed.at, "cc", 2);
  commit(m.console.out, flushed.at + 2);
  put_char(m.console.out, 'd');
  flush(m.console.out);
  EXPECT_EQ(m.output, std::string(40, 'a') + "bbccd")
      << "what is put after a commit follows what it committed";

  Output none;
  EXPECT_EQ(room_for(none, 12).pieces, 0u) << "no buffer";

  MemoryConsole tiny;
  bind_memory_console(tiny, "", 4096, 1);
  EXPECT_EQ(room_for(tiny.console.out, minimum_capacity).pieces, 1u)
      << "a buffer asked for too small holds the minimum";
}

}  // namespace
