// The built keyfit.exe, run as a user runs it on Windows. Each run has no
// console, so the closing key wait returns at once, and a timeout. The
// transcripts are the hand-written ones every platform must answer with.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "program_runner_windows.h"
#include "transcripts.h"

namespace {

// Every transcript on a pipe or from a file, its lines ending as written or
// in CR LF as Windows editors write them (CR is white space); the output's
// lines end in \n alone.
TEST(EndToEndWindows, Transcripts) {
  struct Case {
    const char* name;
    bool crlf_line_ends;
    bool from_a_file;
  };
  const Case cases[] = {
      {"over a pipe", false, false},
      {"CR LF line ends", true, false},
      {"from a file", false, true},
  };
  const wchar_t* path = L"end_to_end_windows_input.txt";
  for (const Case& c : cases) {
    for (const Transcript& t : all_transcripts()) {
      const std::string input = c.crlf_line_ends ? with_crlf_line_ends(t.input) : t.input;
      ChildOptions options;
      if (c.from_a_file) {
        std::ofstream(path, std::ios::binary) << input;
        options.stdin_path = path;
      }
      const ProgramRun run = run_keyfit(c.from_a_file ? "" : input, options);
      if (c.from_a_file) DeleteFileW(path);
      EXPECT_FALSE(run.timed_out) << c.name << ": " << t.name;
      EXPECT_EQ(run.exit_code, 0) << c.name << ": " << t.name;
      EXPECT_EQ(run.err, "") << c.name << ": " << t.name;
      EXPECT_EQ(run.out, t.want) << c.name << ": " << t.name;
    }
  }
}

bool can_write_to(const wchar_t* path) {
  const HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

TEST(EndToEndWindows, OutputThatCannotBeWritten) {
  struct Case {
    const char* name;
    const wchar_t* stdout_path;
    bool stdout_read_only;
    bool no_stdout;
    std::string want_error;
  };
  // Wine shows the host's files on drive Z:, its full device among them.
  const wchar_t* const full_device = L"Z:\\dev\\full";
  const Case cases[] = {
      {"full disk", full_device, false, false, "keyfit: write error: No space left on device\n"},
      {"no standard output", nullptr, false, true, "keyfit: write error: Bad file descriptor\n"},
      {"standard output open for reading only", nullptr, true, false,
       "keyfit: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    if (c.stdout_path == full_device && !can_write_to(full_device)) {
      std::printf("%s: no full device here, not tried\n", c.name);
      continue;
    }
    ChildOptions options;
    options.stdout_path = c.stdout_path;
    options.stdout_read_only = c.stdout_read_only;
    options.no_stdout = c.no_stdout;
    const ProgramRun run = run_keyfit(large_dialogue(), options);
    EXPECT_FALSE(run.timed_out) << c.name;
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.want_error) << c.name;
  }
}

TEST(EndToEndWindows, StorageThatCannotBeHad) {
  struct Case {
    const char* name;
    std::string input;
    std::string want_error;
  };
  // The first is refused before the allocator is asked, the second (4 TB of
  // cells) by the system.
  const Case cases[] = {
      {"lock past any address space", "2147483647 2147483647 1 1",
       "keyfit: cannot allocate storage for a 2147483647 x 2147483647 lock\n"},
      {"key larger than the system gives", "1 1 1000000 1000000",
       "keyfit: cannot allocate storage for a 1000000 x 1000000 key\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_keyfit(c.input);
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.want_error) << c.name;
    EXPECT_TRUE(run.out.ends_with("vvedite shirinu matrizi klucha\n")) << c.name;
  }
}

// Nothing to tell a reader that has gone: status 1 and no message.
TEST(EndToEndWindows, ReaderThatGoesAwayEndsTheRunQuietly) {
  Child child = start_keyfit();
  const ProgramRun run = finish_keyfit(child, large_dialogue(), 30, 100);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "");
}

// A client on pipes that writes each answer only once it has seen the prompt
// that asks for it: the program must have written every prompt out before it
// waits.
TEST(EndToEndWindows, ScriptedClientThatWaitsForEachPrompt) {
  const Transcript t = read_transcript("fits_below_a_solid_row");
  Child child = start_keyfit();
  std::string seen;
  for (const ScriptStep& step : scripted_client(t)) {
    const std::string answer = step.answer + "\r\n";
    ASSERT_TRUE(read_until(child.from_stdout, seen, step.shown, 10))
        << "no prompt for " << step.answer << ":\n"
        << seen;
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(child.to_stdin, answer.data(), static_cast<DWORD>(answer.size()), &written, nullptr));
  }
  ASSERT_TRUE(read_until(child.from_stdout, seen, t.want, 10)) << "the reports come without more input";
  const ProgramRun run = finish_keyfit(child, "", 10);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "") << "nothing after the last report";
}

}  // namespace
