// The built program, run as a user runs it. Each run is in a new session with
// no controlling terminal, so the closing key wait returns at once, and under
// a timeout. Expected transcripts are written out by hand from the rules.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "dialogue_text.h"
#include "program_runner.h"
#include "transcripts.h"

namespace {

// Every transcript, typed through a pipe and read from a file.
TEST(EndToEnd, Transcripts) {
  struct Case {
    const char* name;
    bool from_a_file;
  };
  const Case cases[] = {{"over a pipe", false}, {"from a file", true}};
  for (const Case& c : cases) {
    for (const Transcript& t : all_transcripts()) {
      ChildOptions options;
      std::string path;
      if (c.from_a_file) {
        path = temporary_file(t.input);
        options.stdin_path = path.c_str();
      }
      const ProgramRun run = run_keyfit(c.from_a_file ? "" : t.input, options);
      if (c.from_a_file) unlink(path.c_str());
      EXPECT_FALSE(run.timed_out) << c.name << ": " << t.name << ": " << described(run);
      EXPECT_EQ(run.exit_code, 0) << c.name << ": " << t.name << ": " << described(run);
      EXPECT_EQ(run.err, "") << c.name << ": " << t.name;
      EXPECT_TRUE(run.out == t.want) << c.name << ": " << t.name << ": " << how_it_differs(run.out, t.want);
    }
  }
}

TEST(EndToEnd, OutputThatCannotBeWritten) {
  struct Case {
    const char* name;
    const char* stdout_path;
    bool close_stdout;
    std::string want_error;
  };
  const Case cases[] = {
      {"full disk", "/dev/full", false, "keyfit: write error: No space left on device\n"},
      {"closed descriptor", nullptr, true, "keyfit: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    ChildOptions options;
    options.stdout_path = c.stdout_path;
    options.close_stdout = c.close_stdout;
    const ProgramRun run = run_keyfit(large_dialogue(), options);
    EXPECT_FALSE(run.timed_out) << c.name << ": " << described(run);
    EXPECT_EQ(run.exit_code, 1) << c.name << ": " << described(run);
    EXPECT_EQ(run.err, c.want_error) << c.name;
  }
}

// An input that cannot be read: the output is what the end of the input at
// the start gives, then the message, and status 1.
TEST(EndToEnd, InputThatCannotBeRead) {
  struct Case {
    const char* name;
    const char* stdin_path;
    bool close_stdin;
    std::string want_error;
  };
  const Case cases[] = {
      {"a directory", "/", false, "keyfit: read error: Is a directory\n"},
      {"closed descriptor", nullptr, true, "keyfit: read error: Bad file descriptor\n"},
  };
  const std::string want = read_transcript("input_ends_at_once").want;
  for (const Case& c : cases) {
    ChildOptions options;
    options.stdin_path = c.stdin_path;
    options.close_stdin = c.close_stdin;
    const ProgramRun run = run_keyfit("", options);
    EXPECT_FALSE(run.timed_out) << c.name << ": " << described(run);
    EXPECT_EQ(run.exit_code, 1) << c.name << ": " << described(run);
    EXPECT_EQ(run.err, c.want_error) << c.name;
    EXPECT_TRUE(run.out == want) << c.name << ": " << how_it_differs(run.out, want);
  }
}

// A lock of no columns whose rows, one empty line each, fill the output
// buffer of 128 KiB exactly to its end before the next line comes.
TEST(EndToEnd, OutputBufferFilledToItsEnd) {
  const std::string want = size_prompts +
                           "vvod matrizi zamka\n"
                           "vvod matrizi klucha\n"
                           "vvedite element [0][0]\n"
                           "matriza zamka\n" +
                           std::string(131059, '\n') + "matriza klucha\n1 \n" + no_trial_fits_one_tooth;
  const ProgramRun run = run_keyfit("131059 0 1 1 1");
  EXPECT_FALSE(run.timed_out) << described(run);
  EXPECT_EQ(run.exit_code, 0) << described(run);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out == want) << how_it_differs(run.out, want);
}

// At a terminal, one Ctrl-D at the start ends the input for good: the whole
// dialogue follows without another wait for input, then the key wait, which
// one key press ends.
TEST(EndToEnd, OneCtrlDAtATerminalEndsTheInput) {
  TestTerminal terminal;
  ASSERT_EQ(open_test_terminal(terminal), 0);
  ChildOptions options;
  options.controlling_terminal = terminal.slave;
  options.stdin_path = terminal.name.c_str();
  Child child = start_keyfit(options);
  ASSERT_EQ(write(terminal.master, "\x04", 1), 1);
  const std::string want = read_transcript("input_ends_at_once").want;
  std::string seen;
  // Every result is out once the key wait has made the terminal raw.
  auto waiting = [&terminal] { return line_mode_off(terminal.slave); };
  EXPECT_TRUE(read_through(child.from_stdout, seen, want, 5, waiting))
      << "waited again after the end? " << how_it_differs(seen, want) << "\n"
      << child_state(child);
  EXPECT_EQ(seen, want);
  // The key press is typed once the terminal is raw, so that it is not
  // thrown away with the line typed before.
  EXPECT_TRUE(line_mode_off_within(terminal.slave, 5)) << "no key wait";
  ASSERT_EQ(write(terminal.master, "x", 1), 1);
  const ProgramRun run = finish_keyfit(child, "", 5);
  EXPECT_FALSE(run.timed_out) << described(run);
  EXPECT_EQ(run.exit_code, 0) << described(run);
  EXPECT_EQ(run.out, "");
  close_test_terminal(terminal);
}

TEST(EndToEnd, StorageRefusedByTheSystem) {
#if KEYFIT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  struct Case {
    const char* name;
    std::string input;
    const char* stdout_path;
    std::string want_error;
    std::string want_output_end;
  };
  // Under a 400 MB address space: 1.6 GB for the lock or the key will not fit,
  // nor will a second 256 MB for the key turned by 90 degrees, whose 67 million
  // cell prompts go to /dev/null.
  const Case cases[] = {
      {"lock", "20000 20000 1 1", nullptr, "keyfit: cannot allocate storage for a 20000 x 20000 lock\n",
       "vvedite shirinu matrizi klucha\n"},
      {"key", "1 1 20000 20000", nullptr, "keyfit: cannot allocate storage for a 20000 x 20000 key\n",
       "vvedite shirinu matrizi klucha\n"},
      {"turned key", "1 1 1 67108864", "/dev/null",
       "keyfit: cannot allocate storage for a 67108864 x 1 turned key\n", ""},
  };
  for (const Case& c : cases) {
    ChildOptions options;
    options.address_space_limit = 400ul << 20;
    options.stdout_path = c.stdout_path;
    const ProgramRun run = run_keyfit(c.input, options);
    EXPECT_EQ(run.exit_code, 1) << c.name << ": " << described(run);
    EXPECT_EQ(run.err, c.want_error) << c.name << ": " << described(run);
    const std::size_t end_size = std::min(run.out.size(), c.want_output_end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - end_size), c.want_output_end)
        << c.name << ": the end of the output. " << described(run);
  }
}

TEST(EndToEnd, StorageThatIsNeverFilledCostsNoMemory) {
#if KEYFIT_SANITIZED
  GTEST_SKIP() << "the sanitizers' allocator touches what it hands out";
#endif
  // A key of 67 million cells (256 MB) whose input ends after the sizes: its
  // cells and those of its turned copies stay 0 and are never written.
  ChildOptions options;
  options.stdout_path = "/dev/null";
  const ProgramRun run = run_keyfit("1 1 1 67108864", options);
  EXPECT_EQ(run.exit_code, 0) << described(run);
  EXPECT_EQ(run.err, "");
  EXPECT_LT(run.peak_kilobytes, 64 * 1024);
}

TEST(EndToEnd, ReaderThatGoesAwayEndsTheRunQuietly) {
  struct Case {
    const char* name;
    bool ignore_sigpipe;
    int want_exit_code;
    int want_signal;
  };
  const Case cases[] = {{"broken pipe signal", false, -1, SIGPIPE}, {"broken pipe ignored", true, 1, 0}};
  for (const Case& c : cases) {
    ChildOptions options;
    options.ignore_sigpipe = c.ignore_sigpipe;
    Child child = start_keyfit(options);
    const ProgramRun run = finish_keyfit(child, large_dialogue(), 20, 100);
    EXPECT_FALSE(run.timed_out) << c.name << ": " << described(run);
    EXPECT_EQ(run.exit_code, c.want_exit_code) << c.name << ": " << described(run);
    EXPECT_EQ(run.signal, c.want_signal) << c.name << ": " << described(run);
    EXPECT_EQ(run.err, "") << c.name;
  }
}

}  // namespace

namespace {

// The runner's read of a transcript gives up as soon as the output has gone
// where the transcript does not, or has stopped short with no more to come,
// long before its timeout: a changed prompt fails a test at once. The writer
// stays open throughout, as a keyfit that waits for its key does.
TEST(ProgramRunner, AnOutputThatDiffersOrStopsShortFailsAtOnce) {
  struct Case {
    const char* name;
    std::string written;
    bool over;  // no more output to come
    bool want_result;
    std::string want_in_message;
  };
  const std::string want = "vvedite visotu matrizi skvagini\nvvedite shirinu matrizi skvagini\n";
  const Case cases[] = {
      {"a byte that differs", "vvedite visotu matrizy", false, false, "differ at byte 21"},
      {"cut short, and over", "vvedite visotu matrizi skvagini\n", true, false, "stopped before byte 32"},
      {"the whole transcript", want, false, true, ""},
      {"the whole transcript and more", want + "matriza zamka\n", false, true, ""},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0) << c.name;
    ASSERT_EQ(write(ends[1], c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size()));
    std::string seen;
    const double started = seconds_now();
    const bool result = read_through(ends[0], seen, want, 10, [&c] { return c.over; });
    EXPECT_LT(seconds_now() - started, 0.5)
        << c.name << ": gave up only after " << seconds_now() - started << " s";
    EXPECT_EQ(result, c.want_result) << c.name << ": " << how_it_differs(seen, want);
    EXPECT_EQ(seen, c.written) << c.name;
    if (!c.want_in_message.empty()) {
      EXPECT_NE(how_it_differs(seen, want).find(c.want_in_message), std::string::npos)
          << c.name << ": " << how_it_differs(seen, want);
    }
    close(ends[0]);
    close(ends[1]);
  }
}

// A client on pipes that writes each answer only once it has seen the prompt
// that asks for it: the program must have written every prompt out before it
// waits.
TEST(EndToEnd, ScriptedClientThatWaitsForEachPrompt) {
  const double started = seconds_now();
  const Transcript t = read_transcript("fits_below_a_solid_row");
  Child child = start_keyfit();
  std::string seen;
  for (const ScriptStep& step : scripted_client(t)) {
    const std::string answer = step.answer + "\n";
    ASSERT_TRUE(read_through(child.from_stdout, seen, step.shown, 5))
        << "no prompt for " << step.answer << ": " << how_it_differs(seen, step.shown) << "\n"
        << child_state(child);
    ASSERT_EQ(write(child.to_stdin, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  ASSERT_TRUE(read_through(child.from_stdout, seen, t.want, 5))
      << "the reports come without more input: " << how_it_differs(seen, t.want) << "\n"
      << child_state(child);
  const ProgramRun run = finish_keyfit(child, "", 5);
  EXPECT_EQ(run.exit_code, 0) << described(run);
  EXPECT_EQ(run.out, "") << "nothing after the last report";
  EXPECT_LT(seconds_now() - started, 5.0);
}

}  // namespace
