// The built keyfit.exe, run as a user runs it on Windows. Each run has no
// console, so the closing key wait returns at once, and a timeout. The
// transcripts are the hand-written ones every platform must answer with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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

// Under Wine, a host program can be started too, and a host path found for a
// Windows one: a host shell runs keyfit.exe on host files and pipes.
using UnixFileName = char*(CDECL*)(const wchar_t*);

UnixFileName wine_unix_file_name() {
  return reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::string host_path(const std::filesystem::path& path) {
  wchar_t full[MAX_PATH];
  const DWORD size = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  char* const name = size > 0 && size < MAX_PATH ? wine_unix_file_name()(full) : nullptr;
  if (!name) return "";
  std::string host = name;
  HeapFree(GetProcessHeap(), 0, name);
  return host;
}

struct HostRun {
  std::string status;  // as the shell gives it, with its line end
  std::string err;
};

// Runs "wine keyfit.exe REDIRECTIONS" in a host shell, with its standard
// error to a file, and then the rest of the pipeline; its files take `name`.
HostRun run_on_host(const std::wstring& name, const std::string& redirections,
                    const std::string& pipeline_rest) {
  // Files of the run's own name: ctest runs the tests that use them at once.
  const std::filesystem::path errors = name + L".err", status = name + L".status",
                              status_part = name + L".status.part";
  DeleteFileW(status.c_str());
  const std::string script = "(wine '" + host_path(keyfit_path()) + "' " + redirections + " 2>'" +
                             host_path(errors) + "'; echo $? >'" + host_path(status_part) + "'; mv '" +
                             host_path(status_part) + "' '" + host_path(status) + "')" + pipeline_rest;
  std::wstring command = L"/bin/sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  HostRun run;
  if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return run;
  // No handle comes back for a host program: the status file tells when the
  // shell is done.
  const double deadline = seconds_now() + 60;
  while (GetFileAttributesW(status.c_str()) == INVALID_FILE_ATTRIBUTES && seconds_now() < deadline) Sleep(20);
  run.status = read_whole_file(status);
  run.err = read_whole_file(errors);
  DeleteFileW(status.c_str());
  DeleteFileW(errors.c_str());
  return run;
}

// keyfit.exe's standard output a host pipe, which head closes after ten
// bytes: Wine reports that end in its own way, which must be as quiet as a
// Windows pipe's.
TEST(EndToEndWindows, ReaderOnTheHostThatGoesAwayEndsTheRunQuietly) {
  if (!wine_unix_file_name()) GTEST_SKIP() << "not under Wine: no host pipe to try";
  const std::filesystem::path input = L"reader_on_the_host.in";
  std::ofstream(input, std::ios::binary) << large_dialogue();
  for (int run = 1; run <= 3; ++run) {
    const HostRun host =
        run_on_host(L"reader_goes_away", "<'" + host_path(input) + "'", " | head -c 10 >/dev/null");
    EXPECT_EQ(host.status, "1\n") << "run " << run;
    EXPECT_EQ(host.err, "") << "run " << run;
  }
  DeleteFileW(input.c_str());
}

// An input that cannot be read: the output is what the end of the input at
// the start gives, then the message, and status 1.
TEST(EndToEndWindows, InputThatCannotBeRead) {
  struct Case {
    const char* name;
    bool no_stdin;
    bool stdin_write_only;
    std::string want_error;
  };
  const Case cases[] = {
      {"no standard input", true, false, "keyfit: read error: Bad file descriptor\n"},
      {"standard input open for writing only", false, true, "keyfit: read error: Bad file descriptor\n"},
  };
  const std::string want = read_transcript("input_ends_at_once").want;
  for (const Case& c : cases) {
    ChildOptions options;
    options.no_stdin = c.no_stdin;
    options.stdin_write_only = c.stdin_write_only;
    const ProgramRun run = run_keyfit("", options);
    EXPECT_FALSE(run.timed_out) << c.name;
    EXPECT_EQ(run.exit_code, 1) << c.name;
    EXPECT_EQ(run.err, c.want_error) << c.name;
    EXPECT_EQ(run.out, want) << c.name;
  }
  // Under Wine, a host directory, which the read refuses.
  if (!wine_unix_file_name()) return;
  const std::filesystem::path output = L"directory_on_the_host.out";
  const HostRun host = run_on_host(L"directory_on_the_host", "</ >'" + host_path(output) + "'", "");
  EXPECT_EQ(host.status, "1\n") << "a directory";
  EXPECT_EQ(host.err, "keyfit: read error: Input/output error\n") << "a directory";
  EXPECT_EQ(read_whole_file(output), want) << "a directory";
  DeleteFileW(output.c_str());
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
