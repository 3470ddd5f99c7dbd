// Reading numbers the way "%d" does.
#include "text/input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "memory_console.h"
#include "transcripts.h"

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

// The dialogue's way of reading: the numbers ready in the buffer in one go,
// then one read that may wait, and again. Shows the reads as reads_of does.
std::string batch_reads_of(const std::string& text, int reads, std::size_t chunk) {
  MemoryConsole m;
  bind_memory_console(m, text, chunk);
  std::vector<int32_t> targets(static_cast<std::size_t>(reads), 99);
  std::string shown;
  std::size_t done = 0;
  while (done < targets.size()) {
    const std::size_t ready = read_ints_ready(m.console.in, targets.data() + done, targets.size() - done);
    if (ready > targets.size() - done) return "more read than asked for";
    for (std::size_t i = 0; i < ready; ++i) shown += std::to_string(targets[done + i]) + " ";
    done += ready;
    if (done == targets.size()) break;
    int32_t& target = targets[done++];
    const bool ok = read_int(m.console.in, target);
    if (!ok && target != 99) return "target changed by a failed read";
    shown += (ok ? std::to_string(target) : "-") + " ";
  }
  if (!shown.empty()) shown.pop_back();
  return shown;
}

// Chunk sizes around the lengths of the numbers and of the four-number step,
// so that each number and each step is cut at every place by some refill.
constexpr std::size_t chunks[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 16, 4096};

struct ReadCase {
  const char* name;
  std::string text;
  int reads;
  std::string want;
};

// Both ways of reading give the case's reads, however the input is cut.
void expect_reads(const ReadCase& c) {
  for (std::size_t chunk : chunks) {
    EXPECT_EQ(reads_of(c.text, c.reads, chunk), c.want) << c.name << ", chunks of " << chunk;
    EXPECT_EQ(batch_reads_of(c.text, c.reads, chunk), c.want)
        << c.name << ", read ahead, chunks of " << chunk;
  }
}

TEST(ReadInt, Spellings) {
  const ReadCase cases[] = {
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
  for (const ReadCase& c : cases) expect_reads(c);
}

TEST(ReadInt, OutOfRangeStandsForTheNearerBound) {
  const ReadCase cases[] = {
      {"largest", "2147483647", 1, "2147483647"},
      {"one past the largest", "2147483648", 1, "2147483647"},
      {"far past the largest", "99999999999", 1, "2147483647"},
      {"smallest", "-2147483648", 1, "-2147483648"},
      {"one past the smallest", "-2147483649", 1, "-2147483648"},
      {"far past the smallest", "-99999999999999999999", 1, "-2147483648"},
      {"leading zeros do not count", "000000000000000000002147483647", 1, "2147483647"},
      {"many digits are all used up", "123456789012345678901234567890 5", 2, "2147483647 5"},
      {"plus and a long number", "+40000000000 -1", 2, "2147483647 -1"},
  };
  for (const ReadCase& c : cases) expect_reads(c);
}

TEST(ReadInt, NumbersOfEveryFormAcrossRefills) {
  const ReadCase cases[] = {
      {"one-digit numbers, one blank apart", "0 1 0 1 0 1 0 1 0 1", 10, "0 1 0 1 0 1 0 1 0 1"},
      {"one-digit numbers on lines", "1\n0\n1\n1\n0\n1\n0\n0\n1\n", 10, "1 0 1 1 0 1 0 0 1 -"},
      {"every white-space character between", "1\t2\v3\f4\r5\n6 7\t8\v9", 9, "1 2 3 4 5 6 7 8 9"},
      {"two blanks between", "1  2 3 4 5 6 7 8 9", 9, "1 2 3 4 5 6 7 8 9"},
      {"a line break after a carriage return", "1\r\n2\r\n3\r\n4\r\n5\r\n", 5, "1 2 3 4 5"},
      {"white space before the first", "\n\n 7 8 9 1 2 3", 6, "7 8 9 1 2 3"},
      {"a longer number among one-digit ones", "1 2 3 45 6 7 8 9 1", 9, "1 2 3 45 6 7 8 9 1"},
      {"a longer number last of four", "1 2 3 45 6", 5, "1 2 3 45 6"},
      {"digits whose bitwise or passes 9", "8 3 8 3 8 3 8 3 2", 9, "8 3 8 3 8 3 8 3 2"},
      {"negative among one-digit ones", "1 -2 3 4 5 -6 7 8 9", 9, "1 -2 3 4 5 -6 7 8 9"},
      {"plus among one-digit ones", "1 2 +3 4 5 6 7 8", 8, "1 2 3 4 5 6 7 8"},
      {"leading zeros", "007 -0042 +000 0000000000000000001", 4, "7 -42 0 1"},
      {"nine and ten digits", "999999999 -999999999 1000000000 -1000000000", 4,
       "999999999 -999999999 1000000000 -1000000000"},
      {"out of range among short ones", "1 99999999999 2 -99999999999 3", 5, "1 2147483647 2 -2147483648 3"},
      {"the last number ends the input", "1 2 3 4", 5, "1 2 3 4 -"},
      {"the last number ends the input after a step", "1 2 3 4 5 6 7 8 9", 10, "1 2 3 4 5 6 7 8 9 -"},
      {"a longer number fourth of four", "1 2 3 4 56 7", 6, "1 2 3 4 56 7"},
      {"a letter after the fourth of four", "1 2 3 4 5x 6", 6, "1 2 3 4 5 -"},
      {"a sign right after a number", "1-2 3 4 5 6", 6, "1 -2 3 4 5 6"},
      {"a letter right after the first number", "1x2 3 4 5 6", 3, "1 - -"},
      {"a colon, one past 9, among one-digit numbers", "0 1 2 : 4 5 6", 7, "0 1 2 - - - -"},
      {"three digits second", "0 123 4 5 6 7 8", 7, "0 123 4 5 6 7 8"},
      {"three digits third", "0 1 234 5 6 7 8", 7, "0 1 234 5 6 7 8"},
      {"three digits fourth", "0 1 2 345 6 7 8", 7, "0 1 2 345 6 7 8"},
      {"ten digits past the range", "2147483648 4294967296 -2147483649 9999999999 1", 5,
       "2147483647 2147483647 -2147483648 2147483647 1"},
      {"a letter stops every later read", "1 2 3 x 4 5 6 7", 6, "1 2 3 - - -"},
      {"a letter right after a digit", "1 2 3 4x 5 6 7", 6, "1 2 3 4 - -"},
      {"a lone minus", "1 2 - 3 4 5 6", 4, "1 2 - 3"},
      {"NUL after a digit stays in the input",
       std::string("1 2 3 4\0"
                   " 5 6",
                   12),
       6, "1 2 3 4 - -"},
      {"NUL between one-digit numbers",
       std::string("1 2\0"
                   "3 4 5",
                   9),
       4, "1 2 - -"},
  };
  for (const ReadCase& c : cases) expect_reads(c);
}

TEST(ReadIntsReady, TakesOnlyWhatIsInTheBufferAndAskedFor) {
  MemoryConsole m;
  bind_memory_console(m, "1 2 3 4 5 6 7 8 9 10 11", 11);
  int32_t first = 0;
  ASSERT_TRUE(read_int(m.console.in, first));
  ASSERT_EQ(m.seen_at_fill.size(), 1u);

  // "1 2 3 4 5 6" is in the buffer: 6 reaches its end, so it stays.
  int32_t targets[8] = {};
  EXPECT_EQ(read_ints_ready(m.console.in, targets, 3), 3u) << "no more than asked for";
  EXPECT_EQ(read_ints_ready(m.console.in, targets + 3, 5), 1u) << "none that reaches the end of the buffer";
  EXPECT_EQ(m.seen_at_fill.size(), 1u) << "never waits for input";
  EXPECT_EQ(read_ints_ready(m.console.in, targets + 4, 4), 0u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(targets[i], i + 2) << "target " << i;

  // The number cut by the end of the buffer is read whole by read_int.
  ASSERT_TRUE(read_int(m.console.in, first));
  EXPECT_EQ(first, 6);
  EXPECT_EQ(m.seen_at_fill.size(), 2u);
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

// Once the input has ended, at its end or at a read that failed, no read
// asks for more: at a terminal, one Ctrl-D ends the input for good. The
// failure stays with the input.
TEST(ReadInt, EndOfInputStaysTheEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t chunk;
    int error;
    std::string want;
    std::size_t want_fills;
  };
  const Case cases[] = {
      {"nothing typed", "", 4096, 0, "- - - - - -", 1},
      {"two numbers", "1 2", 4096, 0, "1 2 - - - -", 2},
      {"two numbers, a byte at a time", "1 2", 1, 0, "1 2 - - - -", 4},
      {"a sign at the end", "1 -", 4096, 0, "1 - - - - -", 2},
      {"a read that fails at once", "", 4096, EIO, "- - - - - -", 1},
      {"a read that fails after two numbers", "1 2", 1, EISDIR, "1 2 - - - -", 4},
      {"a read that fails within a number", "12", 4096, EIO, "12 - - - - -", 2},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, c.text, c.chunk);
    m.input_error = c.error;
    std::string shown;
    for (int i = 0; i < 6; ++i) {
      int32_t target = 99;
      // Every other read the dialogue's way, through the numbers ready.
      const bool ok = i % 2 ? read_ints_ready(m.console.in, &target, 1) == 1 || read_int(m.console.in, target)
                            : read_int(m.console.in, target);
      shown += (ok ? std::to_string(target) : "-") + (i < 5 ? " " : "");
    }
    EXPECT_EQ(shown, c.want) << c.name;
    EXPECT_EQ(m.seen_at_fill.size(), c.want_fills) << c.name << ": no read after the end";
    EXPECT_EQ(m.console.in.error, c.error) << c.name;
  }
}

// An input that cannot be read ends the dialogue as its end would: the same
// prompts, echo and reports. Then the failure is told, once the output is out,
// and the run ends with status 1 after the key wait. A write that fails after
// the failed read wins over it, and a closed pipe stays quiet.
TEST(ReadInt, DialogueOnAnInputThatCannotBeRead) {
  struct Case {
    const char* name;
    std::string input;
    std::size_t chunk;
    int input_error;
    int output_error;  // of the last write, the one after the failed read
    const char* want_transcript;
    std::string want_errors;
    int want_status;
  };
  // The key's second row would come after the failure, as after the ";".
  const std::string midway = "3 3 2 2\n1 1 1\n1 0 0\n1 0 0\n1 1 ";
  // The C library's own words for each failure: glibc's "Input/output error"
  // is musl's "I/O error".
  auto said = [](const char* what, int error) { return std::string(what) + std::strerror(error) + "\n"; };
  const Case cases[] = {
      {"at the start", "", 4096, EISDIR, 0, "input_ends_at_once", said("keyfit: read error: ", EISDIR), 1},
      {"midway", midway, 4096, EIO, 0, "input_fails_midway", said("keyfit: read error: ", EIO), 1},
      {"midway, a byte at a time", midway, 1, EIO, 0, "input_fails_midway", said("keyfit: read error: ", EIO),
       1},
      {"and then the reader gone", midway, 4096, EIO, EPIPE, nullptr, "", 1},
      {"and then the disk full", midway, 4096, EIO, ENOSPC, nullptr, said("keyfit: write error: ", ENOSPC),
       1},
      {"no failure at the end", midway, 4096, 0, 0, "input_fails_midway", "", 0},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, c.input, c.chunk);
    m.input_error = c.input_error;
    // In one piece: the first prompt before the first read, the prompts up to
    // the key's second row before the failed read, then the rest.
    m.output_error = c.output_error;
    m.good_writes = 2;
    const int status = run_dialogue(m.console);
    EXPECT_EQ(status, c.want_status) << c.name;
    if (c.want_transcript) {
      EXPECT_EQ(m.output, read_transcript(c.want_transcript).want) << c.name;
    }
    if (c.output_error) {
      EXPECT_EQ(m.seen_at_fill.size(), 2u) << c.name << ": the read failed before the write";
      EXPECT_EQ(m.written.size(), 3u) << c.name;
    }
    EXPECT_EQ(m.errors, c.want_errors) << c.name;
    // A write that failed ends the run at once; a read that failed waits.
    EXPECT_EQ(m.key_waits, c.output_error == 0 ? 1 : 0) << c.name;
  }
}

}  // namespace
