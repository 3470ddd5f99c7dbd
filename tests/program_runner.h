// Runs the built keyfit in a child process: in a new session, so it has no
// controlling terminal unless one is given, and under a timeout.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

struct ChildOptions {
  const char* stdin_path = nullptr;   // a file for standard input instead of a pipe
  const char* stdout_path = nullptr;  // a file for standard output instead of a pipe
  int controlling_terminal = -1;      // a terminal the child takes as its own
  unsigned long address_space_limit = 0;
  bool close_stdin = false;   // no standard input at all
  bool close_stdout = false;  // no standard output at all
  bool ignore_sigpipe = false;
  int ignored_signal = 0;  // a signal keyfit starts with ignored, as a parent may leave it
  bool leak_check = true;  // in a sanitized build, LeakSanitizer's check as keyfit exits
  // With a controlling terminal: the child is a session leader on it that runs
  // keyfit as a job, in a process group of its own, and reports the job's
  // stops. A group with no parent in the session outside it is orphaned, and
  // the kernel drops the stop signals sent to it.
  bool as_job = false;
  bool job_in_background = false;  // the job starts without the terminal
};

struct Child {
  pid_t pid = -1;
  int to_stdin = -1;     // -1 when standard input is a file
  int from_stdout = -1;  // -1 when standard output is a file
  int from_stderr = -1;
  // Run as a job: keyfit itself, the session leader's reports on it, one a
  // line ("stopped N", "continued", and "foreground" or "background" after a
  // command), and its commands ('f' gives keyfit's group the terminal, 'b'
  // takes it back). The leader ends as keyfit does.
  pid_t job = -1;
  int job_reports = -1;
  int job_commands = -1;
};

Child start_keyfit(const ChildOptions& options = {});

struct ProgramRun {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 unless the program exited
  int signal = 0;      // the signal that ended it, if one did
  bool timed_out = false;
  long peak_kilobytes = 0;  // the child's peak resident memory
};

// Writes input, closes standard input and collects everything until the child
// ends; kills it after timeout_seconds. With read_limit set, stops reading the
// output after that many bytes and closes it.
ProgramRun finish_keyfit(Child& child, const std::string& input, double timeout_seconds = 20,
                         std::size_t read_limit = 0);

ProgramRun run_keyfit(const std::string& input, const ChildOptions& options = {});

// A new file under /tmp that holds contents, for a standard input read from
// a file (ChildOptions::stdin_path); its path, which the caller unlinks.
std::string temporary_file(const std::string& contents);

// Reads from fd until the text gathered in seen ends with want, or the time
// runs out; gives whether it did.
bool read_until(int fd, std::string& seen, const std::string& want, double timeout_seconds);

// Reads from fd until the text gathered in seen begins with want, and gives
// whether it does. It gives up as soon as a byte read differs from want's,
// the output ends, output_over says no more is coming (keyfit waits for its
// key, say) and what is there is read, or the time runs out: a changed
// prompt fails at once, not after the timeout.
bool read_through(int fd, std::string& seen, const std::string& want, double timeout_seconds,
                  const std::function<bool()>& output_over = {});

// What went wrong with seen against want, for a failure message: where they
// first differ and the lines around, both shown with their control bytes.
std::string how_it_differs(const std::string& seen, const std::string& want);

// Text as a failure message shows it: control bytes as escapes, and of a
// long text its last limit bytes.
std::string shown(const std::string& text, std::size_t limit = 400);

// The state the kernel gives a process ('R', 'S' asleep, 'T' stopped, 'Z'),
// '?' when it has none.
char process_state(pid_t pid);

// The child as it is now, in words, without reaping it: running (and, as a
// job, keyfit's own state), stopped, or ended with its status or signal.
std::string child_state(const Child& child);

// A finished run as a failure message shows it: how it ended, and what it
// wrote to standard output and standard error.
std::string described(const ProgramRun& run);

double seconds_now();

// A pseudo-terminal for keyfit to take as its controlling terminal
// (ChildOptions::controlling_terminal): the side a test types at (master),
// keyfit's side (slave), and its name, for a standard input read from the
// terminal. Both sides are closed on exec, so that a child keeps only the
// side it is given.
struct TestTerminal {
  int master = -1;
  int slave = -1;
  std::string name;
};

// Opens a fresh one, in line mode as a shell leaves it for a program, and
// gives openpty's result: 0 when it did.
int open_test_terminal(TestTerminal& terminal);
void close_test_terminal(TestTerminal& terminal);

// Whether the terminal is out of line mode, as the key wait makes it; and
// the same after waiting up to timeout_seconds for it.
bool line_mode_off(int terminal);
bool line_mode_off_within(int terminal, double timeout_seconds);
