// Runs the built keyfit.exe in a child process on Windows, talking to it over
// pipes, under a timeout. Unless told otherwise the child has no console, so
// the closing key wait returns at once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

struct ChildOptions {
  const wchar_t* stdin_path = nullptr;   // a file for standard input instead of a pipe
  const wchar_t* stdout_path = nullptr;  // a file for standard output instead of a pipe
  bool stdout_read_only = false;         // standard output a handle that cannot be written
  bool stdin_write_only = false;         // standard input a handle that cannot be read
  bool no_stdin = false;                 // no standard input at all
  bool no_stdout = false;                // no standard output at all
  bool share_console = false;            // the child runs at this process's console
  HANDLE stdin_handle = nullptr;         // standard input this handle (the console's input)
};

struct Child {
  HANDLE process = nullptr;
  HANDLE to_stdin = nullptr;  // null when standard input is not a pipe
  HANDLE from_stdout = nullptr;
  HANDLE from_stderr = nullptr;
};

std::wstring keyfit_path();

Child start_keyfit(const ChildOptions& options = {});

struct ProgramRun {
  std::string out;
  std::string err;
  long exit_code = -1;  // -1 unless the program ended by itself
  bool timed_out = false;
};

// Writes input, closes standard input and collects everything until the child
// ends; ends it after timeout_seconds. With read_limit set, stops reading the
// output after that many bytes and closes it.
ProgramRun finish_keyfit(Child& child, const std::string& input, double timeout_seconds = 30,
                         std::size_t read_limit = 0);

ProgramRun run_keyfit(const std::string& input, const ChildOptions& options = {});

// Reads from the pipe until the text gathered in seen ends with want, or the
// time runs out; gives whether it did.
bool read_until(HANDLE pipe, std::string& seen, const std::string& want, double timeout_seconds);

// Whether the process is still running after the given wait.
bool still_running(HANDLE process, double seconds);

double seconds_now();
