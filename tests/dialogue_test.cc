// Whole dialogues run in memory. Every expected transcript is written out by
// hand from the dialogue's rules.
#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "dialogue_text.h"
#include "memory_console.h"

namespace {

// Whole dialogues written out here, at the edges of the sizes and cells; the
// transcripts of tests/transcripts/ are run by EndToEnd.Transcripts and
// ThreadedDialogue.HandWrittenTranscriptsWhateverTheProcessors.
TEST(Dialogue, WholeDialoguesAtTheEdgesOfTheSizesAndCells) {
  struct Case {
    const char* name;
    std::string input;
    std::string want_after_sizes;
  };
  const Case cases[] = {
      {"empty input runs through with zero sizes", "",
       "vvod matrizi zamka\n"
       "vvod matrizi klucha\n"
       "matriza zamka\n"
       "matriza klucha\n" +
           every_trial_fits_at_0_0},
      // Key of -1 rows and 3 columns over a 2 x 2 lock: too wide as entered;
      // turned by 90 or 270 it has 3 rows of no cells, too tall; turned by 180,
      // too wide.
      {"negative key rows skip its cells and turn into empty lines", "2 2 -1 3 0 0 0 0",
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
       "pri povorote na 270 gradusov kluch ne podxodit\n"},
      {"most negative key width", "1 1 1 -2147483648 0",
       "vvod matrizi zamka\nvvedite element [0][0]\nvvod matrizi klucha\n"
       "matriza zamka\n0 \nmatriza klucha\n\n"
       "vpravo na 0, vniz na 0, povorot ne nugen\n"
       "povorot na 90 gradusov\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 180 gradusov\n\nvpravo na 0, vniz na 0, podxodit\n"
       "povorot na 270 gradusov\nvpravo na 0, vniz na 0, podxodit\n"},
      {"most negative lock height", "-2147483648 3 1 1 1",
       "vvod matrizi zamka\nvvod matrizi klucha\nvvedite element [0][0]\n"
       "matriza zamka\nmatriza klucha\n1 \n" +
           no_trial_fits_one_tooth},
      {"widest empty lock, most negative key", "0 2147483647 -2147483648 -2147483648",
       "vvod matrizi zamka\nvvod matrizi klucha\nmatriza zamka\nmatriza klucha\n" + every_trial_fits_at_0_0},
      // The tooth of key (1 -1) finds its first open lock cell in another
      // column and row offset in each orientation: right and down differ in
      // every fit line, for the key as entered and turned.
      {"fits whose right and down differ, as entered and turned", "2 5 1 2 1 1 1 1 1 1 1 1 0 0 1 -1",
       "vvod matrizi zamka\n"
       "vvedite element [0][0]\n"
       "vvedite element [0][1]\n"
       "vvedite element [0][2]\n"
       "vvedite element [0][3]\n"
       "vvedite element [0][4]\n"
       "vvedite element [1][0]\n"
       "vvedite element [1][1]\n"
       "vvedite element [1][2]\n"
       "vvedite element [1][3]\n"
       "vvedite element [1][4]\n"
       "vvod matrizi klucha\n"
       "vvedite element [0][0]\n"
       "vvedite element [0][1]\n"
       "matriza zamka\n"
       "1 1 1 1 1 \n"
       "1 1 1 0 0 \n"
       "matriza klucha\n"
       "1 -1 \n"
       "vpravo na 3, vniz na 1, povorot ne nugen\n"
       "povorot na 90 gradusov\n"
       "1 \n"
       "-1 \n"
       "\n"
       "pri povorote na 90 gradusov kluch ne podxodit\n"
       "povorot na 180 gradusov\n"
       "-1 1 \n"
       "vpravo na 2, vniz na 1, podxodit\n"
       "povorot na 270 gradusov\n"
       "-1 \n"
       "1 \n"
       "vpravo na 3, vniz na 0, podxodit\n"},
      {"turned keys show their negative cells", "1 1 1 2 0 1 -1",
       "vvod matrizi zamka\n"
       "vvedite element [0][0]\n"
       "vvod matrizi klucha\n"
       "vvedite element [0][0]\n"
       "vvedite element [0][1]\n"
       "matriza zamka\n"
       "0 \n"
       "matriza klucha\n"
       "1 -1 \n"
       "\n"
       "bez povorota kluch ne podxodit\n"
       "povorot na 90 gradusov\n"
       "1 \n"
       "-1 \n"
       "\n"
       "pri povorote na 90 gradusov kluch ne podxodit\n"
       "povorot na 180 gradusov\n"
       "-1 1 \n"
       "\n"
       "pri povorote na 180 gradusov kluch ne podxodit\n"
       "povorot na 270 gradusov\n"
       "-1 \n"
       "1 \n"
       "pri povorote na 270 gradusov kluch ne podxodit\n"},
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
    EXPECT_EQ(run.errors, "") << c.name;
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

// "vvedite element [r][c]\n" for every cell of a rows x cols matrix, in order.
std::string cell_prompts(int32_t rows, int32_t cols) {
  std::string prompts;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      prompts += "vvedite element [" + std::to_string(r) + "][" + std::to_string(c) + "]\n";
  return prompts;
}

TEST(Dialogue, CellPromptsCountThroughEveryNumberOfDigitsWithAnswersTypedAhead) {
  // Every answer is typed ahead, so the prompts of a row go out many at once.
  // The lock's cells are mostly 0 and 1 with a longer number now and then.
  struct Case {
    const char* name;
    int32_t rows, cols;
    std::size_t chunk, output_capacity;
  };
  const Case cases[] = {
      {"columns past 9, 99 and 999", 2, 1001, 4096, 4096},
      {"rows past 9, 99 and 999", 1001, 2, 4096, 4096},
      {"columns past 9999 and 99999", 1, 100001, 4096, 4096},
      {"rows past 9999 and 99999", 100001, 1, 4096, 64},
      {"rows and columns past 9 and 99, small buffer", 101, 102, 4096, 64},
      {"a byte at a time", 12, 11, 1, 64},
      {"pieces of 7 bytes", 11, 12, 7, 64},
  };
  for (const Case& c : cases) {
    std::string input = std::to_string(c.rows) + " " + std::to_string(c.cols) + "\n1 1\n";
    std::string echo;
    for (int32_t r = 0; r < c.rows; ++r) {
      for (int32_t col = 0; col < c.cols; ++col) {
        const std::string cell = std::to_string(col % 7 == 6 ? r * 1000 + col : (r + col) % 2);
        input += cell + (col + 1 < c.cols ? " " : "\n");
        echo += cell + " ";
      }
      echo += "\n";
    }
    input += "1\n";
    MemoryConsole m;
    bind_memory_console(m, input, c.chunk, c.output_capacity);
    ASSERT_EQ(run_dialogue(m.console), 0) << c.name;
    const std::string want = size_prompts + "vvod matrizi zamka\n" + cell_prompts(c.rows, c.cols) +
                             "vvod matrizi klucha\nvvedite element [0][0]\nmatriza zamka\n" + echo +
                             "matriza klucha\n1 \n";
    ASSERT_GE(m.output.size(), want.size()) << c.name;
    // One mismatch shown where it starts, not the whole transcript.
    const auto [first_wrong, ignored] = std::mismatch(want.begin(), want.end(), m.output.begin());
    const std::size_t at = static_cast<std::size_t>(first_wrong - want.begin());
    EXPECT_EQ(at, want.size()) << c.name << ": from byte " << at << " the output is \""
                               << m.output.substr(at, 60) << "\" and should be \"" << want.substr(at, 60)
                               << "\"";
  }
}

TEST(Dialogue, NoPromptGoesOutAheadOfItsAnswerOrStaysBehindAWait) {
  // At each wait for input, the prompts out are one more than the answers
  // that the input given so far holds whole: the prompt for the answer
  // awaited is out, and none after it.
  const std::string input = "3 5 2 2\n1 0 1 0 1\n0 12 0 1 0\n-1 0 0 0 1\n1 1\n1 0\n";
  for (std::size_t chunk : {1, 2, 3, 5, 8, 13, 64}) {
    MemoryConsole m;
    bind_memory_console(m, input, chunk, 64);
    ASSERT_EQ(run_dialogue(m.console), 0) << "chunks of " << chunk;
    ASSERT_FALSE(m.seen_at_fill.empty());
    for (std::size_t i = 0; i < m.seen_at_fill.size(); ++i) {
      const std::string given = input.substr(0, i * chunk);
      std::size_t whole_answers = 0;
      for (std::size_t at = 1; at < given.size(); ++at)
        whole_answers += given[at] <= ' ' && given[at - 1] > ' ';
      const std::string seen = m.output.substr(0, m.seen_at_fill[i]);
      std::size_t prompts = 0;
      for (std::size_t at = seen.find("vvedite "); at != std::string::npos;
           at = seen.find("vvedite ", at + 1))
        ++prompts;
      EXPECT_EQ(prompts, whole_answers + 1) << "chunks of " << chunk << ", wait " << i << " after: " << seen;
      EXPECT_TRUE(seen.ends_with("]\n") || seen.ends_with("klucha\n") || seen.ends_with("skvagini\n"))
          << "chunks of " << chunk << ", wait " << i << " after: " << seen;
    }
  }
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
