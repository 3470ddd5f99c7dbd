// Buffered output: the room for writing straight into the buffer, and its
// commit; a buffer filled to its end; writes that take part of what they are
// handed; and the first failure, which stays.
#include "text/output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/dialogue.h"
#include "memory_console.h"
#include "text/storage.h"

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

// A buffer of 64 bytes filled to its very end in each way the text layer
// writes, then one piece more: the full buffer goes out first, whole, and no
// write is ever longer than the buffer (which a write past its end would be).
TEST(Output, BufferFilledToItsEndGoesOutBeforeTheNextPiece) {
  struct Case {
    const char* name;
    void (*fill)(Output& out);  // puts exactly 64 bytes
    void (*next)(Output& out);
    std::string want;
  };
  const std::string full(64, 'a');
  const Case cases[] = {
      {"characters, then a character",
       [](Output& out) {
         for (int i = 0; i < 64; ++i) put_char(out, 'a');
       },
       [](Output& out) { put_char(out, 'b'); }, full + "b"},
      {"text, then a character", [](Output& out) { put_text(out, std::string(64, 'a')); },
       [](Output& out) { put_char(out, 'b'); }, full + "b"},
      {"text, then text", [](Output& out) { put_text(out, std::string(64, 'a')); },
       [](Output& out) { put_text(out, "b"); }, full + "b"},
      {"text, then a number", [](Output& out) { put_text(out, std::string(64, 'a')); },
       [](Output& out) { put_int(out, 7); }, full + "7"},
      {"text and the longest number, then a character",
       [](Output& out) {
         put_text(out, std::string(53, 'a'));
         put_int(out, INT32_MIN);
       },
       [](Output& out) { put_char(out, 'b'); }, std::string(53, 'a') + "-2147483648b"},
      {"one character short, then text that ends it, then a character",
       [](Output& out) {
         put_text(out, std::string(63, 'a'));
         put_text(out, "a");
       },
       [](Output& out) { put_char(out, 'b'); }, full + "b"},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, "", 4096, 64);
    ASSERT_EQ(m.console.out.capacity, 64u) << c.name;
    c.fill(m.console.out);
    EXPECT_EQ(m.output, "") << c.name << ": a full buffer waits for the next piece";
    c.next(m.console.out);
    EXPECT_EQ(m.written, std::vector<std::size_t>{64}) << c.name << ": the full buffer goes out first";
    EXPECT_EQ(m.output, c.want.substr(0, 64)) << c.name;
    flush(m.console.out);
    EXPECT_EQ(m.output, c.want) << c.name;
    EXPECT_EQ(m.written, (std::vector<std::size_t>{64, c.want.size() - 64})) << c.name;
  }
}

// A number that needs one byte more than the room left waits for a flush
// rather than going past the end.
TEST(Output, NumberOneByteLongerThanTheRoomLeftGoesAfterAFlush) {
  MemoryConsole m;
  bind_memory_console(m, "", 4096, 64);
  put_text(m.console.out, std::string(54, 'a'));
  put_int(m.console.out, INT32_MIN);
  EXPECT_EQ(m.written, std::vector<std::size_t>{54});
  flush(m.console.out);
  EXPECT_EQ(m.output, std::string(54, 'a') + "-2147483648");
}

// A stream that takes at most `most` bytes per write, and fails from the
// write numbered `fails_at` on.
struct SlowStream {
  std::size_t most = 0;
  std::size_t fails_at = SIZE_MAX;
  std::string got;
  std::size_t writes = 0;
};

Written write_to_slow_stream(void* context, const char* data, std::size_t size) {
  auto& stream = *static_cast<SlowStream*>(context);
  if (stream.writes++ >= stream.fails_at) return {0, ENOSPC};
  const std::size_t n = size < stream.most ? size : stream.most;
  stream.got.append(data, n);
  return {n, 0};
}

// Each write goes on where the one before stopped: a loop that sent the
// start again would give as many bytes, but the wrong ones.
TEST(WriteWhole, EachPartialWriteGoesOnWhereTheLastEnded) {
  struct Case {
    const char* name;
    std::size_t most;
    std::size_t fails_at;
    std::string want;
    int want_result;
    std::size_t want_writes;
  };
  const std::string text = "vvedite element [0][0]\nvvedite element [0][1]\n";  // 46 bytes
  const Case cases[] = {
      {"all in one write", 4096, SIZE_MAX, text, 0, 1},
      {"a byte at a time", 1, SIZE_MAX, text, 0, 46},
      {"three bytes at a time", 3, SIZE_MAX, text, 0, 16},
      {"all but the last byte, then that one", 45, SIZE_MAX, text, 0, 2},
      {"a failure after two parts", 5, 2, text.substr(0, 10), ENOSPC, 3},
      {"a write that takes nothing", 0, SIZE_MAX, "", EIO, 1},
  };
  for (const Case& c : cases) {
    SlowStream stream;
    stream.most = c.most;
    stream.fails_at = c.fails_at;
    const int result = write_whole(write_to_slow_stream, &stream, text.data(), text.size());
    EXPECT_EQ(result, c.want_result) << c.name;
    EXPECT_EQ(stream.got, c.want) << c.name;
    EXPECT_EQ(stream.writes, c.want_writes) << c.name << ": nothing is written after a failure";
  }
}

// An output with a writer of its own, as a thread would be: a full buffer
// is handed over and written later, at the latest once two more are handed
// over or the output is flushed; its bytes are read only then, so a buffer
// filled again too early would show in what is written.
struct LateWriter {
  std::vector<std::pair<const char*, std::size_t>> waiting;
  std::string written;
  int direct_writes = 0;
  int waiting_at_direct_write = 0;
};

void write_oldest(LateWriter& w) {
  w.written.append(w.waiting.front().first, w.waiting.front().second);
  w.waiting.erase(w.waiting.begin());
}

int late_hand_over(void* context, const char* data, std::size_t size) {
  LateWriter& w = *static_cast<LateWriter*>(context);
  w.waiting.emplace_back(data, size);
  while (w.waiting.size() > 2) write_oldest(w);
  return 0;
}

int late_settle(void* context) {
  LateWriter& w = *static_cast<LateWriter*>(context);
  while (!w.waiting.empty()) write_oldest(w);
  return 0;
}

int late_drain(void* context, const char* data, std::size_t size) {
  LateWriter& w = *static_cast<LateWriter*>(context);
  w.waiting_at_direct_write += static_cast<int>(w.waiting.size());
  ++w.direct_writes;
  w.written.append(data, size);
  return 0;
}

TEST(Output, BuffersHandedOverGoOutInOrderAndNoneIsFilledAgainWhileItWaits) {
  LateWriter w;
  Output out = make_output(late_drain, &w, 64);
  out.hand_over = late_hand_over;
  out.settle = late_settle;
  out.spares[0] = zeroed_storage<char>(64);
  out.spares[1] = zeroed_storage<char>(64);
  std::string want;
  for (int round = 0; round < 40; ++round) {
    const std::string line =
        "vvedite element [" + std::to_string(round) + "][" + std::to_string(round % 7) + "]\n";
    put_text(out, line);
    want += line;
    for (int i = 0; i < round % 5; ++i) {
      put_int(out, round * 1000 + i);
      put_char(out, ' ');
      want += std::to_string(round * 1000 + i) + " ";
    }
    if (round % 13 == 12) {
      const std::string longer(100 + round, static_cast<char>('a' + round % 26));  // past the buffer
      put_text(out, longer);
      want += longer;
    }
    if (round % 17 == 16) {
      EXPECT_TRUE(flush(out));
      EXPECT_EQ(w.written, want) << "a flush leaves nothing waiting, round " << round;
    }
  }
  EXPECT_TRUE(flush(out));
  EXPECT_EQ(w.written, want);
  EXPECT_GT(w.direct_writes, 0);
  EXPECT_EQ(w.waiting_at_direct_write, 0) << "what was handed over goes before what is written at once";
}

// A write that fails once, then would succeed (a disk that gets space back):
// the first failure stays, and nothing more is handed to the drain however
// the output goes on.
TEST(Output, FirstFailedWriteStays) {
  MemoryConsole m;
  bind_memory_console(m, "", 4096, 64);
  m.output_error = ENOSPC;
  m.failing_writes = 1;
  Output& out = m.console.out;
  put_text(out, "matriza zamka\n");
  EXPECT_FALSE(flush(out));
  put_text(out, "matriza klucha\n");
  EXPECT_FALSE(flush(out)) << "a flush after the failure";
  put_text(out, std::string(100, 'a'));  // longer than the buffer
  for (int i = 0; i < 200; ++i) put_char(out, 'b');
  for (int i = 0; i < 20; ++i) put_int(out, 1000000 + i);
  EXPECT_FALSE(flush(out));
  EXPECT_EQ(out.error, ENOSPC);
  EXPECT_EQ(m.written.size(), 1u) << "only the failed write reached the drain";
  EXPECT_EQ(m.output, "");
}

// The same in a whole dialogue: whichever write fails first, the run ends
// with the message and status 1, writes nothing more and does not wait for
// a key.
TEST(Output, DialogueEndsAtTheFirstFailedWrite) {
  struct Case {
    const char* name;
    std::size_t output_capacity;
    std::size_t chunk;
  };
  const Case cases[] = {
      {"one write at the end", 4096, 4096},
      {"a small buffer, answers typed ahead", 64, 4096},
      {"a small buffer, one byte of input at a time", 64, 1},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, "3 3 2 2\n1 1 1\n1 0 0\n1 0 0\n1 1\n0 0\n", c.chunk, c.output_capacity);
    m.output_error = ENOSPC;
    m.failing_writes = 1;
    const int status = run_dialogue(m.console);
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(m.errors, "keyfit: write error: No space left on device\n") << c.name;
    EXPECT_EQ(m.output, "") << c.name << ": nothing is written after the failure";
    EXPECT_EQ(m.written.size(), 1u) << c.name;
    EXPECT_EQ(m.key_waits, 0) << c.name;
  }
}

}  // namespace
