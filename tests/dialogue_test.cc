// Whole dialogues run in memory. Every expected transcript is written out by
// hand from the dialogue's rules.
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "memory_console.h"

namespace {

const std::string size_prompts =
    "vvedite visotu matrizi skvagini\n"
    "vvedite shirinu matrizi skvagini\n"
    "vvedite visotu matrizi klucha\n"
    "vvedite shirinu matrizi klucha\n";

TEST(Dialogue, EmptyInputRunsThroughWithZeroSizes) {
  const DialogueRun run = run_in_memory("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, size_prompts +
                            "vvod matrizi zamka\n"
                            "vvod matrizi klucha\n"
                            "matriza zamka\n"
                            "matriza klucha\n"
                            "vpravo na 0, vniz na 0, povorot ne nugen\n"
                            "povorot na 90 gradusov\n"
                            "vpravo na 0, vniz na 0, podxodit\n"
                            "povorot na 180 gradusov\n"
                            "vpravo na 0, vniz na 0, podxodit\n"
                            "povorot na 270 gradusov\n"
                            "vpravo na 0, vniz na 0, podxodit\n");
}

TEST(Dialogue, NegativeKeyRowsSkipItsCellsAndTurnIntoEmptyLines) {
  // Key of -1 rows and 3 columns over a 2 x 2 lock: too wide as entered; turned
  // by 90 or 270 it has 3 rows of no cells, too tall; turned by 180, too wide.
  const DialogueRun run = run_in_memory("2 2 -1 3 0 0 0 0");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, size_prompts +
                            "vvod matrizi zamka\n"
                            "vvedite element [0][0]\n"
                            "vvedite element [0][1]\n"
                            "vvedite element [1][0]\n"
                            "vvedite element [1][1]\n"
                            "vvod matrizi klucha\n"
                            "matriza zamka\n"
                            "0 0 \n"
                            "0 0 \n"
                            "matriza klucha\n"
                            "\n"
                            "bez povorota kluch ne podxodit\n"
                            "povorot na 90 gradusov\n"
                            "\n\n\n"
                            "\n"
                            "pri povorote na 90 gradusov kluch ne podxodit\n"
                            "povorot na 180 gradusov\n"
                            "\n"
                            "pri povorote na 180 gradusov kluch ne podxodit\n"
                            "povorot na 270 gradusov\n"
                            "\n\n\n"
                            "pri povorote na 270 gradusov kluch ne podxodit\n");
}

TEST(Dialogue, ExtremeSizes) {
  struct Case {
    const char* name;
    std::string input;
    std::string want_after_sizes;
  };
  const Case cases[] = {
      {"most negative key width", "1 1 1 -2147483648 0",
       "vvod matrizi zamka\nvvedite element [0][0]\nvvod matrizi klucha\n"
       "matriza zamka\n0 \nmatriza klucha\n\n"
       "vpravo na 0, vniz na 0, povorot ne nugen\n"
       "povorot na 90 gradusov\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 180 gradusov\n\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 270 gradusov\nvpravo na 0, vniz na 0, podxodit\n"},
      {"most negative lock height", "-2147483648 3 1 1 1",
       "vvod matrizi zamka\nvvod matrizi klucha\nvvedite element [0][0]\n"
       "matriza zamka\nmatriza klucha\n1 \n"
       "\nbez povorota kluch ne podxodit\n"
       "povorot na 90 gradusov\n1 \n\npri povorote na 90 gradusov kluch ne podxodit\n"
       "povorot na 180 gradusov\n1 \n\npri povorote na 180 gradusov kluch ne podxodit\n"
       "povorot na 270 gradusov\n1 \npri povorote na 270 gradusov kluch ne podxodit\n"},
      {"widest empty lock, most negative key", "0 2147483647 -2147483648 -2147483648",
       "vvod matrizi zamka\nvvod matrizi klucha\nmatriza zamka\nmatriza klucha\n"
       "vpravo na 0, vniz na 0, povorot ne nugen\n"
       "povorot na 90 gradusov\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 180 gradusov\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 270 gradusov\nvpravo na 0, vniz na 0, podxodit\n"},
      {"sizes past the range stand for the bounds", "0 99999999999 -99999999999 1",
       "vvod matrizi zamka\nvvod matrizi klucha\nmatriza zamka\nmatriza klucha\n"
       "vpravo na 0, vniz na 0, povorot ne nugen\n"
       "povorot na 90 gradusov\n\n\npri povorote na 90 gradusov kluch ne podxodit\n"
       "povorot na 180 gradusov\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 270 gradusov\n\npri povorote na 270 gradusov kluch ne podxodit\n"},
  };
  for (const Case& c : cases) {
    const DialogueRun run = run_in_memory(c.input);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.output, size_prompts + c.want_after_sizes) << c.name;
  }
}

TEST(Dialogue, CellPromptsCountThroughEveryNumberOfDigits) {
  // A lock of 2 rows and 1001 columns: the column numbers pass 9, 99 and 999.
  const DialogueRun run = run_in_memory("2 1001 0 0");
  std::size_t at = run.output.find("vvod matrizi zamka\n");
  ASSERT_NE(at, std::string::npos);
  at += 19;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c <= 1000; ++c) {
      const std::string want = "vvedite element [" + std::to_string(r) + "][" + std::to_string(c) + "]\n";
      ASSERT_EQ(run.output.compare(at, want.size(), want), 0)
          << "cell " << r << "," << c << ": " << run.output.substr(at, want.size());
      at += want.size();
    }
  EXPECT_EQ(run.output.compare(at, 20, "vvod matrizi klucha\n"), 0);
}

TEST(Dialogue, SameResultOnOneLineOrOnePerLine) {
  const DialogueRun one_line = run_in_memory("3 3 2 2 1 1 1 1 0 0 1 0 0 1 1 1 1\n");
  const DialogueRun per_line = run_in_memory("3\n3\n2\n2\n1\n1\n1\n1\n0\n0\n1\n0\n0\n1\n1\n1\n1\n");
  EXPECT_EQ(one_line.output, per_line.output);
  EXPECT_NE(one_line.output.find("vpravo na 1, vniz na 1, povorot ne nugen\n"), std::string::npos);
}

TEST(Dialogue, EveryPromptIsOutBeforeItsAnswerIsAwaited) {
  // Input given a byte at a time: at each wait for input, the last line out
  // is a prompt, and the key wait comes after the last report.
  MemoryConsole m;
  bind_memory_console(m, "1 2 1 1 0 0 1", 1);
  EXPECT_EQ(run_dialogue(m.console), 0);
  for (std::size_t seen : m.seen_at_fill) {
    const std::string before = m.output.substr(0, seen);
    const std::size_t line = before.rfind('\n', before.size() - 2);
    const std::string last = before.substr(line == std::string::npos ? 0 : line + 1);
    EXPECT_TRUE(last.rfind("vvedite ", 0) == 0) << "waiting after: " << last;
  }
  EXPECT_EQ(m.key_waits, 1);
  EXPECT_EQ(m.seen_at_key_wait, m.output.size());
  EXPECT_TRUE(m.output.ends_with("povorot na 270 gradusov\n1 \nvpravo na 0, vniz na 0, podxodit\n"));
}

TEST(Dialogue, StorageThatCannotBeHadEndsTheRun) {
  struct Case {
    const char* name;
    std::string input;
    std::string want_error;
  };
  const Case cases[] = {
      {"lock", "2147483647 2147483647 1 1",
       "keyfit: cannot allocate storage for a 2147483647 x 2147483647 lock\n"},
      {"key", "1 1 2147483647 2147483647",
       "keyfit: cannot allocate storage for a 2147483647 x 2147483647 key\n"},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, c.input);
    EXPECT_EQ(run_dialogue(m.console), 1) << c.name;
    EXPECT_EQ(m.output, size_prompts) << c.name;
    EXPECT_EQ(m.errors, c.want_error) << c.name;
    EXPECT_EQ(m.key_waits, 0) << c.name;
  }
}

TEST(Dialogue, OutputThatCannotBeWrittenEndsTheRunWithStatusOne) {
  struct Case {
    const char* name;
    int error;
    std::string want_error;
  };
  const Case cases[] = {
      {"full disk", ENOSPC, "keyfit: write error: No space left on device\n"},
      {"reader gone", EPIPE, ""},
  };
  for (const Case& c : cases) {
    MemoryConsole m;
    bind_memory_console(m, "2 2 1 1 0 0 0 0 1");
    m.output_error = c.error;
    EXPECT_EQ(run_dialogue(m.console), 1) << c.name;
    EXPECT_EQ(m.errors, c.want_error) << c.name;
    EXPECT_EQ(m.key_waits, 0) << c.name;
    EXPECT_EQ(m.seen_at_fill.size(), 0u) << c.name << ": nothing is read once the prompts cannot be shown";
  }
}

}  // namespace
