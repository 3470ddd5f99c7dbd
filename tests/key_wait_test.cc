// The closing key wait on a real terminal: a pseudo-terminal is the program's
// controlling terminal while its standard input and output are pipes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "program_runner.h"
#include "transcripts.h"

namespace {

// What every run types; the wait begins once all of its transcript is out.
const Transcript& typed_dialogue() {
  static const Transcript dialogue = read_transcript("one_open_cell_one_tooth");
  return dialogue;
}

struct TerminalRun {
  int master = -1;
  int slave = -1;
  termios before{};
  Child child;
  std::string out;
  std::string reports;  // the session leader's, when keyfit runs as a job
};

// Raw as the wait makes the terminal: no line mode, no echo, and no signals
// from keys (a shell's line editor keeps those).
bool raw_now(int slave) {
  termios mode;
  return tcgetattr(slave, &mode) == 0 && !(mode.c_lflag & (ICANON | ECHO | ISIG));
}

// The terminal's mode in words, for a failure message: whether it is the
// mode from before the wait or the wait's, and its flags.
std::string mode_in_words(const TerminalRun& t) {
  termios now;
  if (tcgetattr(t.slave, &now) != 0) return "no mode (the terminal is gone)";
  const bool as_before = now.c_lflag == t.before.c_lflag && now.c_iflag == t.before.c_iflag &&
                         now.c_cc[VMIN] == t.before.c_cc[VMIN] && now.c_cc[VTIME] == t.before.c_cc[VTIME];
  std::string words = as_before          ? "the mode from before the wait"
                      : raw_now(t.slave) ? "a raw mode"
                                         : "a mode";
  struct Flag {
    const char* name;
    tcflag_t termios::*field;
    tcflag_t bit;
  };
  const Flag flags[] = {{"ICANON", &termios::c_lflag, ICANON}, {"ECHO", &termios::c_lflag, ECHO},
                        {"ISIG", &termios::c_lflag, ISIG},     {"IEXTEN", &termios::c_lflag, IEXTEN},
                        {"IXON", &termios::c_iflag, IXON},     {"ICRNL", &termios::c_iflag, ICRNL}};
  words += " (";
  for (const Flag& flag : flags)
    words += std::string(flag.name) + ((now.*flag.field & flag.bit) ? " on, " : " off, ");
  return words + "VMIN " + std::to_string(now.c_cc[VMIN]) + ", VTIME " + std::to_string(now.c_cc[VTIME]) +
         ")";
}

// What a failing test saw, all at once: the terminal's mode, keyfit's state,
// the output so far and, for a job, the session leader's reports.
std::string what_it_saw(TerminalRun& t) {
  if (t.child.job_reports >= 0) {
    pollfd ready{t.child.job_reports, POLLIN, 0};
    char bytes[4096];
    ssize_t n;
    while (poll(&ready, 1, 0) > 0 && (n = read(t.child.job_reports, bytes, sizeof bytes)) > 0)
      t.reports.append(bytes, static_cast<std::size_t>(n));
  }
  std::string text = "\nThe terminal is in " + mode_in_words(t) + ".\n" + child_state(t.child) +
                     ".\nThe output so far, " + std::to_string(t.out.size()) + " bytes:\n" +
                     shown(t.out, 300);
  if (t.child.job > 0) text += "\nThe session leader's reports:\n" + shown(t.reports, 300);
  return text;
}

// A fresh terminal, in line mode as a shell leaves it for a program.
void open_terminal(TerminalRun& t) {
  TestTerminal terminal;
  ASSERT_EQ(open_test_terminal(terminal), 0);
  t.master = terminal.master;
  t.slave = terminal.slave;
  ASSERT_EQ(tcgetattr(t.slave, &t.before), 0);
  ASSERT_TRUE(t.before.c_lflag & ICANON);
}

// Starts keyfit on a fresh terminal and lets it run up to the key wait. The
// output is over once the terminal is raw, for every result is out before
// the wait: a transcript that differs fails as soon as it does, and one cut
// short as soon as the wait begins.
void start_on_terminal(TerminalRun& t, ChildOptions options = {}) {
  ASSERT_NO_FATAL_FAILURE(open_terminal(t));
  options.controlling_terminal = t.slave;
  t.child = start_keyfit(options);
  if (options.as_job) {
    ASSERT_GT(t.child.job, 0) << "the session leader starts keyfit" << what_it_saw(t);
  }
  const Transcript& dialogue = typed_dialogue();
  ASSERT_EQ(write(t.child.to_stdin, dialogue.input.data(), dialogue.input.size()),
            static_cast<ssize_t>(dialogue.input.size()));
  close(t.child.to_stdin);
  t.child.to_stdin = -1;
  const int slave = t.slave;
  ASSERT_TRUE(read_through(t.child.from_stdout, t.out, dialogue.want, 5, [slave] { return raw_now(slave); }))
      << "the transcript " << dialogue.name << " before the wait: " << how_it_differs(t.out, dialogue.want)
      << what_it_saw(t);
  ASSERT_EQ(t.out, dialogue.want) << "nothing after the transcript: " << how_it_differs(t.out, dialogue.want)
                                  << what_it_saw(t);
}

::testing::AssertionResult raw_within(TerminalRun& t, double seconds) {
  const double deadline = seconds_now() + seconds;
  while (seconds_now() < deadline) {
    if (raw_now(t.slave)) return ::testing::AssertionSuccess() << "raw" << what_it_saw(t);
    usleep(5000);
  }
  return ::testing::AssertionFailure() << "not raw within " << seconds << " s" << what_it_saw(t);
}

::testing::AssertionResult still_running(TerminalRun& t) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(t.child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "keyfit has ended" << what_it_saw(t);
}

void expect_mode(TerminalRun& t, const termios& want, const std::string& name) {
  termios now;
  ASSERT_EQ(tcgetattr(t.slave, &now), 0) << name;
  const std::string seen = what_it_saw(t);
  EXPECT_EQ(now.c_lflag, want.c_lflag) << name << seen;
  EXPECT_EQ(now.c_iflag, want.c_iflag) << name << seen;
  EXPECT_EQ(now.c_oflag, want.c_oflag) << name << seen;
  EXPECT_EQ(now.c_cflag, want.c_cflag) << name << seen;
  // The control characters POSIX names: the C library's array is longer
  // than the kernel's, and musl leaves the rest as the stack held it.
  for (int index : {VEOF, VEOL, VERASE, VINTR, VKILL, VMIN, VQUIT, VSTART, VSTOP, VSUSP, VTIME})
    EXPECT_EQ(now.c_cc[index], want.c_cc[index]) << name << ": control character " << index << seen;
}

void expect_mode_restored(TerminalRun& t, const std::string& name) { expect_mode(t, t.before, name); }

void close_terminal(TerminalRun& t) {
  for (int* fd : {&t.master, &t.slave}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// Whatever a test leaves running goes when it ends, and the terminal with
// it. Only while the leader is there to reap keyfit is keyfit's number sure
// to be keyfit's.
struct RunCleanup {
  TerminalRun& t;
  ~RunCleanup() {
    int status;
    if (t.child.pid > 0 && waitpid(t.child.pid, &status, WNOHANG) == 0) {
      if (t.child.job > 0) kill(t.child.job, SIGKILL);
      kill(t.child.pid, SIGKILL);
      waitpid(t.child.pid, &status, 0);
    }
    for (int fd : {t.child.to_stdin, t.child.from_stdout, t.child.from_stderr, t.child.job_reports,
                   t.child.job_commands})
      if (fd >= 0) close(fd);
    close_terminal(t);
  }
};

void type_at(const TerminalRun& t, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(t.master, bytes.data() + written, bytes.size() - written);
    ASSERT_GT(n, 0) << "the terminal takes what is typed";
    written += static_cast<std::size_t>(n);
  }
}

// What the shell would read from the terminal once keyfit has gone: all that
// is there, line or no line, and what comes within tenths of a second more.
std::string left_for_the_shell(const TerminalRun& t, int tenths = 0) {
  termios mode;
  if (tcgetattr(t.slave, &mode) != 0) return "(no terminal)";
  termios reading = mode;
  reading.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  reading.c_cc[VMIN] = 0;
  reading.c_cc[VTIME] = static_cast<cc_t>(tenths);
  tcsetattr(t.slave, TCSANOW, &reading);
  std::string left;
  char bytes[4096];
  ssize_t n;
  while ((n = read(t.slave, bytes, sizeof bytes)) > 0) left.append(bytes, static_cast<std::size_t>(n));
  tcsetattr(t.slave, TCSANOW, &mode);
  return left;
}

void spin_for(double seconds) {
  const double start = seconds_now();
  while (seconds_now() - start < seconds) {
  }
}

// The key ends the run: keyfit ends at once with status 0, and puts back the
// mode from before the wait.
void end_with_key(TerminalRun& t, const std::string& key, const std::string& name) {
  ASSERT_EQ(write(t.master, key.data(), key.size()), static_cast<ssize_t>(key.size())) << name;
  const ProgramRun run = finish_keyfit(t.child, "", 5);
  EXPECT_EQ(run.exit_code, 0) << name << ": the key ends the run. " << described(run);
  EXPECT_EQ(run.err, "") << name;
  expect_mode_restored(t, name + ", at the end");
}

TEST(KeyWait, OneKeyPressEndsItWhateverTheKey) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"letter", "a"},
      {"Enter", "\r"},
      {"arrow", "\x1b[A"},
      {"F1", "\x1bOP"},
      {"F5", "\x1b[15~"},
      {"Ctrl-C", "\x03"},
      {"Ctrl-Z", "\x1a"},
      {"Ctrl-\\", "\x1c"},
      {"two-byte letter", "\xd0\xb9"},
      // Keys, not flow control: Ctrl-S would hold the terminal's output back
      // and never reach keyfit, nor would Ctrl-Q.
      {"Ctrl-S", "\x13"},
      {"Ctrl-Q", "\x11"},
  };
  for (const Case& c : cases) {
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t)) << c.name;
    ASSERT_TRUE(raw_within(t, 2)) << c.name << ": echo and line mode are off while it waits";
    usleep(500 * 1000);
    ASSERT_TRUE(still_running(t)) << c.name << ": it waits for a key";
    ASSERT_EQ(write(t.master, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    const double pressed = seconds_now();
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_LT(seconds_now() - pressed, 1.0) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << described(run);
    EXPECT_EQ(run.err, "") << c.name;
    expect_mode_restored(t, c.name);
    int unread = -1;
    ASSERT_EQ(ioctl(t.slave, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0) << c.name << ": the whole key press is used up";
  }
}

// A paste during the wait, far more than one read takes: its first bytes end
// the wait, and none of the rest is left for the shell, whether it comes at
// once or in pieces as a terminal feeds a long paste.
TEST(KeyWait, APasteEndsItAndNoneOfItIsLeftForTheShell) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t pieces;
    int gap_us;
  };
  const Case cases[] = {
      {"8 KiB at once", 8 * 1024, 1, 0},
      {"8 KiB in pieces 2 ms apart", 8 * 1024, 8, 2000},
  };
  for (const Case& c : cases) {
    std::string paste;
    while (paste.size() < c.size) paste += "a pasted line, far longer than any one key press sends\n";
    paste.resize(c.size);
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t)) << c.name;
    ASSERT_TRUE(raw_within(t, 2)) << c.name;
    const std::size_t piece = c.size / c.pieces;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      if (i > 0) usleep(static_cast<useconds_t>(c.gap_us));
      ASSERT_NO_FATAL_FAILURE(type_at(t, paste.substr(i * piece, piece))) << c.name;
    }
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_EQ(run.exit_code, 0) << c.name << ": " << described(run);
    EXPECT_EQ(run.err, "") << c.name;
    expect_mode_restored(t, c.name);
    EXPECT_EQ(left_for_the_shell(t, 1).size(), 0u) << c.name << ": bytes of the paste left for the shell";
  }
}

// A key sequence split on its way in, as a slow link or a busy terminal
// splits it: the wait takes the first piece and the rest as one press, and
// leaves nothing of it for the shell. The rest comes 20 ms after the first
// piece; a round whose pieces the test could not type within 35 ms of each
// other proves nothing and is typed again.
TEST(KeyWait, AKeySequenceInTwoPiecesIsUsedUpWhole) {
  struct Case {
    const char* name;
    std::string first;
    std::string rest;
  };
  const Case cases[] = {
      {"arrow, Esc then [A", "\x1b", "[A"},
      {"F5, Esc then [15~", "\x1b", "[15~"},
      {"arrow, Esc [ then A", "\x1b[", "A"},
  };
  constexpr double gap = 0.020;
  constexpr double longest_gap = 0.035;
  for (const Case& c : cases) {
    bool typed_in_time = false;
    for (int attempt = 0; attempt < 5 && !typed_in_time; ++attempt) {
      TerminalRun t;
      RunCleanup cleanup{t};
      ASSERT_NO_FATAL_FAILURE(start_on_terminal(t)) << c.name;
      ASSERT_TRUE(raw_within(t, 2)) << c.name;
      const double first_typed = seconds_now();
      ASSERT_NO_FATAL_FAILURE(type_at(t, c.first)) << c.name;
      usleep(static_cast<useconds_t>(gap * 1e6));
      ASSERT_NO_FATAL_FAILURE(type_at(t, c.rest)) << c.name;
      typed_in_time = seconds_now() - first_typed < longest_gap;
      const ProgramRun run = finish_keyfit(t.child, "", 5);
      EXPECT_EQ(run.exit_code, 0) << c.name << ": " << described(run);
      expect_mode_restored(t, c.name);
      const std::string left = left_for_the_shell(t, 1);
      if (typed_in_time) {
        EXPECT_EQ(left, "") << c.name << ": bytes of the press left for the shell";
      }
    }
    EXPECT_TRUE(typed_in_time) << c.name << ": never typed both pieces within " << longest_gap << " s";
  }
}

// keyfit <&- or keyfit </ at a terminal: /dev/tty, opened as descriptor 0
// when that is free, is the terminal all the same. The input that could not
// be read is told on standard error before the wait begins, so it is there
// while keyfit waits, and the status says so once the key is pressed.
TEST(KeyWait, AReadErrorIsToldBeforeTheWaitWhichStillHappens) {
  struct Case {
    const char* name;
    bool close_stdin;
    const char* stdin_path;
    int error;
  };
  const Case cases[] = {
      {"standard input closed", true, nullptr, EBADF},
      {"standard input a directory", false, "/", EISDIR},
  };
  const std::string want_out = read_transcript("input_ends_at_once").want;
  for (const Case& c : cases) {
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(open_terminal(t)) << c.name;
    ChildOptions options;
    options.controlling_terminal = t.slave;
    options.close_stdin = c.close_stdin;
    options.stdin_path = c.stdin_path;
    t.child = start_keyfit(options);
    ASSERT_TRUE(raw_within(t, 5)) << c.name << ": it waits, raw";
    const std::string want_error = std::string("keyfit: read error: ") + std::strerror(c.error) + "\n";
    std::string err;
    EXPECT_TRUE(read_through(t.child.from_stderr, err, want_error, 1))
        << c.name << ": the message, while keyfit waits: " << how_it_differs(err, want_error)
        << what_it_saw(t);
    EXPECT_TRUE(read_through(t.child.from_stdout, t.out, want_out, 1))
        << c.name << ": the output, while keyfit waits: " << how_it_differs(t.out, want_out)
        << what_it_saw(t);
    EXPECT_TRUE(still_running(t)) << c.name << ": it waits for a key";
    ASSERT_NO_FATAL_FAILURE(type_at(t, "a")) << c.name;
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_EQ(run.exit_code, 1) << c.name << ": " << described(run);
    EXPECT_EQ(err + run.err, want_error) << c.name << ": the message once, and nothing else";
    EXPECT_EQ(t.out + run.out, want_out) << c.name;
    expect_mode_restored(t, c.name);
  }
}

TEST(KeyWait, SignalDuringTheWaitRestoresTheModeAndEndsWithIt) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    const std::string name = strsignal(signal_number);
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t)) << name;
    ASSERT_TRUE(raw_within(t, 2)) << name;
    kill(t.child.pid, signal_number);
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_EQ(run.signal, signal_number) << name << ": " << described(run);
    expect_mode_restored(t, name);
  }
}

// Job control: keyfit as the foreground job of a session leader on the
// terminal, so that its process group is not orphaned and can be stopped.

// LeakSanitizer's check as keyfit exits stops keyfit's threads with ptrace,
// and a job-control stop that comes meanwhile leaves it spinning for good:
// a sanitized keyfit run as a job goes without it.
ChildOptions job_options() {
  ChildOptions options;
  options.as_job = true;
  options.leak_check = false;
  return options;
}

::testing::AssertionResult reported(TerminalRun& t, const std::string& want, double seconds = 5) {
  if (read_until(t.child.job_reports, t.reports, want, seconds)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "no report " << shown(want) << " within " << seconds << " s" << what_it_saw(t);
}

std::string stopped_by(int signal_number) { return "stopped " + std::to_string(signal_number) + "\n"; }

// Nothing is reported for a while: the job neither stops nor goes on by itself.
::testing::AssertionResult quiet_for(TerminalRun& t, double seconds) {
  pollfd ready{t.child.job_reports, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(seconds * 1000)) == 0) return ::testing::AssertionSuccess();
  char bytes[256];
  const ssize_t n = read(t.child.job_reports, bytes, sizeof bytes);
  if (n > 0) t.reports.append(bytes, static_cast<std::size_t>(n));
  return ::testing::AssertionFailure() << "a report within " << seconds << " s" << what_it_saw(t);
}

void tell_leader(TerminalRun& t, char command, const std::string& done) {
  ASSERT_EQ(write(t.child.job_commands, &command, 1), 1);
  ASSERT_TRUE(reported(t, done + "\n")) << "the leader answers " << done;
}

TEST(KeyWaitJobControl, StopPutsTheModeBackAndContinueSwitchesAgain) {
  struct Case {
    const char* name;
    int stop_signal;
    int times_sent;
    std::string key;
  };
  // The keys after the continue show that Ctrl-Z and Ctrl-C are keys again.
  const Case cases[] = {
      {"SIGTSTP, then Ctrl-Z", SIGTSTP, 1, "\x1a"},
      {"SIGTTIN, then a letter", SIGTTIN, 1, "a"},
      {"SIGTTOU, then Ctrl-C", SIGTTOU, 1, "\x03"},
      {"SIGTSTP twice at once, then an arrow", SIGTSTP, 2, "\x1b[A"},
  };
  for (const Case& c : cases) {
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options())) << c.name;
    ASSERT_TRUE(raw_within(t, 2)) << c.name;
    for (int i = 0; i < c.times_sent; ++i) kill(t.child.job, c.stop_signal);
    ASSERT_TRUE(reported(t, stopped_by(c.stop_signal))) << c.name << ": it stops";
    expect_mode_restored(t, std::string(c.name) + ", while stopped");
    EXPECT_TRUE(quiet_for(t, 0.3)) << c.name << ": it stays stopped";
    kill(t.child.job, SIGCONT);
    ASSERT_TRUE(reported(t, "continued\n")) << c.name;
    EXPECT_TRUE(raw_within(t, 2)) << c.name << ": raw again once continued";
    EXPECT_TRUE(quiet_for(t, 0.3)) << c.name << ": it waits on, not stopped again";
    end_with_key(t, c.key, c.name);
  }
}

// Round i of many sends its stop 0 to 60 microseconds after the event, each
// delay in turn.
int delay_of_round(int i) { return i % 61; }

std::string round_name(const char* event, int i) {
  return "stop " + std::to_string(delay_of_round(i)) + " us after " + event + ", round " + std::to_string(i);
}

// A stop that comes hard on the key press, before or after the wait has read
// it: the key still ends the wait, at once or once continued, and nothing of
// it is left for the shell.
TEST(KeyWaitJobControl, AStopJustAfterTheKeyPressStillLetsTheKeyEndTheWait) {
  constexpr int runs = 305;  // five at each delay
  int stopped = 0;
  for (int i = 0; i < runs; ++i) {
    const int delay_us = delay_of_round(i);
    const std::string name = round_name("the key", i);
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options())) << name;
    ASSERT_TRUE(raw_within(t, 2)) << name;
    ASSERT_EQ(write(t.master, "a", 1), 1) << name;
    spin_for(delay_us * 1e-6);
    kill(t.child.job, SIGTSTP);
    // Stopped, or gone before the stop came: the leader reports or ends.
    if (reported(t, stopped_by(SIGTSTP), 2)) {
      ++stopped;
      expect_mode_restored(t, name + ", while stopped");
      kill(t.child.job, SIGCONT);
    }
    const ProgramRun run = finish_keyfit(t.child, "", 2);
    ASSERT_EQ(run.exit_code, 0) << name << ": the key ends the wait, with no other key. " << described(run);
    expect_mode_restored(t, name + ", at the end");
    ASSERT_EQ(left_for_the_shell(t), "") << name;
  }
  EXPECT_GT(stopped, 0) << "some stops come before keyfit has gone";
}

::testing::AssertionResult stopped_within(TerminalRun& t, double seconds) {
  const double deadline = seconds_now() + seconds;
  while (seconds_now() < deadline)
    if (process_state(t.child.job) == 'T') return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not stopped within " << seconds << " s" << what_it_saw(t);
}

// Back in its sleep for the key ('S' in the kernel's words) with the terminal
// raw: the wait sleeps nowhere else.
::testing::AssertionResult asleep_raw_within(TerminalRun& t, double seconds) {
  const double deadline = seconds_now() + seconds;
  while (seconds_now() < deadline)
    if (process_state(t.child.job) == 'S' && raw_now(t.slave)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "not asleep with the terminal raw within " << seconds << " s" << what_it_saw(t);
}

// Keeps the leader's reports from filling their pipe.
void drop_reports(TerminalRun& t) {
  pollfd ready{t.child.job_reports, POLLIN, 0};
  char bytes[4096];
  while (poll(&ready, 1, 0) > 0 && read(t.child.job_reports, bytes, sizeof bytes) > 0) {
  }
}

// Stops sent 0 to 60 microseconds after a continue, while the wait switches
// the mode again and goes back to sleep: after each continue the wait is raw
// again, so none of the stops was lost on its way to the sleep. The moment
// that loses one is short, so the rounds are many and quick.
TEST(KeyWaitJobControl, AStopJustAfterAContinueIsNeverLost) {
  TerminalRun t;
  RunCleanup cleanup{t};
  ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options()));
  ASSERT_TRUE(raw_within(t, 2));
  constexpr int rounds = 3050;  // fifty at each delay
  for (int i = 0; i < rounds; ++i) {
    const int delay_us = delay_of_round(i);
    const std::string name = round_name("a continue", i);
    kill(t.child.job, SIGTSTP);
    ASSERT_TRUE(stopped_within(t, 2)) << name << ": the first stop";
    kill(t.child.job, SIGCONT);
    spin_for(delay_us * 1e-6);
    kill(t.child.job, SIGTSTP);
    ASSERT_TRUE(stopped_within(t, 2)) << name << ": the second stop";
    expect_mode_restored(t, name + ", while stopped");
    kill(t.child.job, SIGCONT);
    ASSERT_TRUE(asleep_raw_within(t, 2)) << name << ": raw again once continued, and waiting";
    drop_reports(t);
  }
  end_with_key(t, "a", "after the stops");
}

TEST(KeyWaitJobControl, ContinuedInTheBackgroundItStopsUntilBroughtBack) {
  TerminalRun t;
  RunCleanup cleanup{t};
  ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options()));
  ASSERT_TRUE(raw_within(t, 2));
  kill(t.child.job, SIGTSTP);
  ASSERT_TRUE(reported(t, stopped_by(SIGTSTP)));
  ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'b', "background"));
  kill(t.child.job, SIGCONT);
  EXPECT_FALSE(raw_within(t, 0.5)) << "the terminal is never raw while keyfit is in the background";
  ASSERT_TRUE(reported(t, stopped_by(SIGTTOU))) << "it stops as it asks for the terminal";
  expect_mode_restored(t, "stopped in the background");
  EXPECT_TRUE(quiet_for(t, 0.5)) << "stopped until brought back, not stopping over and over";
  ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'f', "foreground"));
  kill(t.child.job, SIGCONT);
  ASSERT_TRUE(reported(t, "continued\n"));
  EXPECT_TRUE(raw_within(t, 2)) << "back in the foreground it waits raw again";
  end_with_key(t, "a", "continued in the background, then brought back");
}

// A shell's line editor: no line mode and no echo, as in the wait, but
// Ctrl-C and Ctrl-Z still signals and Enter still read as a new line, so
// that it is told apart from the wait's mode and from the mode before.
termios line_editor_mode(const termios& before) {
  termios mode = before;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// SIGSTOP, which no handler sees, leaves the terminal raw while keyfit is
// stopped. A shell then takes the terminal back, keeping the job's mode for
// fg and setting its line editor's; here the test sets the modes and the
// session leader hands the terminal over, which only a process of the
// session can do.
struct ShellModes {
  termios job{};
  termios line_editor{};
};

void shell_takes_the_terminal(TerminalRun& t, ShellModes& modes) {
  ASSERT_EQ(tcgetattr(t.slave, &modes.job), 0);
  ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'b', "background"));
  modes.line_editor = line_editor_mode(t.before);
  ASSERT_EQ(tcsetattr(t.slave, TCSANOW, &modes.line_editor), 0);
}

// Continued from another terminal while the shell holds the terminal (kill
// -CONT), keyfit touches neither the line editor's mode nor the keys typed at
// the shell; brought back (fg), it waits for its key whatever mode fg gives
// it, and puts back the mode from before the wait, not the raw one the shell
// kept for the stopped job.
TEST(KeyWaitJobControl, ContinuedAfterSigstopWhileTheShellHasTheTerminalItLeavesTheShellAlone) {
  struct Case {
    const char* name;
    bool shell_takes_the_terminal;
    bool continued_in_the_background;
    std::string typed_at_the_shell;   // its first key before that continue, the rest just after
    bool fg_puts_the_jobs_mode_back;  // as some shells do; others leave their own mode
  };
  const Case cases[] = {
      {"kill -CONT, keys typed at the shell, fg puts the job's mode back", true, true, "xy", true},
      {"kill -CONT, no key typed, fg leaves the line editor's mode", true, true, "", false},
      {"fg at once, leaving the line editor's mode", true, false, "", false},
      {"fg at once, putting the job's mode back", true, false, "", true},
      {"nobody takes the terminal", false, false, "", false},
  };
  for (const Case& c : cases) {
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options())) << c.name;
    ASSERT_TRUE(raw_within(t, 2)) << c.name;
    kill(t.child.job, SIGSTOP);
    ASSERT_TRUE(reported(t, stopped_by(SIGSTOP))) << c.name;
    ShellModes modes;
    if (c.shell_takes_the_terminal) {
      ASSERT_NO_FATAL_FAILURE(shell_takes_the_terminal(t, modes)) << c.name;
    }
    if (c.continued_in_the_background) {
      const std::string& typed = c.typed_at_the_shell;
      if (!typed.empty()) {
        ASSERT_NO_FATAL_FAILURE(type_at(t, typed.substr(0, 1))) << c.name;
      }
      kill(t.child.job, SIGCONT);
      if (typed.size() > 1) {
        ASSERT_NO_FATAL_FAILURE(type_at(t, typed.substr(1))) << c.name;
      }
      // Reaching for the terminal from the background stops it before it
      // changes anything. (It may stop again before the leader sees it go
      // on, so no "continued" is sure to come first.)
      EXPECT_TRUE(reported(t, stopped_by(SIGTTOU))) << c.name << ": it stops in the background";
      expect_mode(t, modes.line_editor, std::string(c.name) + ": the line editor's mode, in the background");
      EXPECT_EQ(left_for_the_shell(t), typed) << c.name << ": the keys typed at the shell are the shell's";
      EXPECT_TRUE(quiet_for(t, 0.3)) << c.name << ": stopped until brought back";
    }
    if (c.shell_takes_the_terminal) {
      if (c.fg_puts_the_jobs_mode_back) {
        ASSERT_EQ(tcsetattr(t.slave, TCSANOW, &modes.job), 0);
      }
      ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'f', "foreground")) << c.name;
    }
    kill(t.child.job, SIGCONT);
    ASSERT_TRUE(reported(t, "continued\n")) << c.name;
    EXPECT_TRUE(asleep_raw_within(t, 2)) << c.name << ": back in the foreground it waits raw";
    EXPECT_TRUE(quiet_for(t, 0.3)) << c.name << ": it waits on";
    end_with_key(t, "a", c.name);
  }
}

// Two stops and two continues in one wait: by SIGTSTP, which keyfit's handler
// sees and which puts the mode back before it stops, and by SIGSTOP, which no
// handler sees; and with SIGCONT ignored as keyfit inherited it (trap '' CONT
// in the shell that started it), which keyfit must catch all the same. After
// each stop the shell takes the terminal and sets its line editor's mode,
// which keyfit leaves alone while the shell has the terminal, continued
// (kill -CONT) or not; brought back each time by fg, which leaves the line
// editor's mode, keyfit waits raw again; and the key puts back the mode from
// before the wait. Each handler has to be there for the second stop and
// continue as for the first.
TEST(KeyWaitJobControl, StoppedAndContinuedTwiceInOneWait) {
  struct Case {
    const char* name;
    int stops[2];
    bool continued_while_the_shell_has_it;
    int ignored_signal;
  };
  const Case cases[] = {
      {"SIGTSTP twice, fg each time", {SIGTSTP, SIGTSTP}, false, 0},
      {"SIGSTOP twice, fg each time", {SIGSTOP, SIGSTOP}, false, 0},
      {"SIGTSTP twice, kill -CONT then fg each time", {SIGTSTP, SIGTSTP}, true, 0},
      {"SIGSTOP twice, kill -CONT then fg each time", {SIGSTOP, SIGSTOP}, true, 0},
      {"SIGTSTP then SIGSTOP, kill -CONT then fg each time", {SIGTSTP, SIGSTOP}, true, 0},
      {"SIGSTOP then SIGTSTP, fg each time", {SIGSTOP, SIGTSTP}, false, 0},
      {"SIGCONT inherited as ignored, SIGSTOP twice, fg each time", {SIGSTOP, SIGSTOP}, false, SIGCONT},
      {"SIGCONT inherited as ignored, SIGSTOP twice, kill -CONT then fg each time",
       {SIGSTOP, SIGSTOP},
       true,
       SIGCONT},
      {"SIGCONT inherited as ignored, SIGTSTP then SIGSTOP, kill -CONT then fg each time",
       {SIGTSTP, SIGSTOP},
       true,
       SIGCONT},
  };
  for (const Case& c : cases) {
    TerminalRun t;
    RunCleanup cleanup{t};
    ChildOptions options = job_options();
    options.ignored_signal = c.ignored_signal;
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, options)) << c.name;
    for (int round = 0; round < 2; ++round) {
      const int stop = c.stops[round];
      const std::string name = std::string(c.name) + ", stop " + std::to_string(round + 1);
      ASSERT_TRUE(asleep_raw_within(t, 2)) << name << ": it waits raw";
      kill(t.child.job, stop);
      ASSERT_TRUE(reported(t, stopped_by(stop))) << name << ": it stops";
      if (stop != SIGSTOP) expect_mode_restored(t, name + ": the mode put back for the stop");
      ShellModes modes;
      ASSERT_NO_FATAL_FAILURE(shell_takes_the_terminal(t, modes)) << name;
      if (c.continued_while_the_shell_has_it) {
        ASSERT_NO_FATAL_FAILURE(type_at(t, "x")) << name;
        kill(t.child.job, SIGCONT);
        EXPECT_TRUE(reported(t, stopped_by(SIGTTOU))) << name << ": it stops in the background";
        expect_mode(t, modes.line_editor, name + ": the line editor's mode while the shell has the terminal");
        EXPECT_EQ(left_for_the_shell(t), "x") << name << ": the key typed at the shell is the shell's";
        EXPECT_TRUE(quiet_for(t, 0.3)) << name << ": stopped until brought back";
      }
      ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'f', "foreground")) << name;
      kill(t.child.job, SIGCONT);
      ASSERT_TRUE(reported(t, "continued\n")) << name;
      ASSERT_TRUE(asleep_raw_within(t, 2)) << name << ": back in the foreground it waits raw";
      EXPECT_TRUE(quiet_for(t, 0.3)) << name << ": it waits on";
    }
    end_with_key(t, "a", c.name);
  }
}

// kill %1 at the shell sends a stopped job SIGTERM and then SIGCONT, and a
// shell that exits sends SIGHUP and SIGCONT: keyfit, stopped by SIGSTOP while
// the shell has the terminal, ends with the signal and leaves the line
// editor's mode and the keys typed at the shell alone.
TEST(KeyWaitJobControl, EndedAfterSigstopWhileTheShellHasTheTerminalItLeavesTheShellAlone) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    const std::string name = strsignal(signal_number);
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options())) << name;
    ASSERT_TRUE(raw_within(t, 2)) << name;
    kill(t.child.job, SIGSTOP);
    ASSERT_TRUE(reported(t, stopped_by(SIGSTOP))) << name;
    ShellModes modes;
    ASSERT_NO_FATAL_FAILURE(shell_takes_the_terminal(t, modes)) << name;
    ASSERT_NO_FATAL_FAILURE(type_at(t, "x")) << name;
    kill(t.child.job, signal_number);
    kill(t.child.job, SIGCONT);
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_EQ(run.signal, signal_number) << name << ": " << described(run);
    expect_mode(t, modes.line_editor, name + ": the line editor's mode");
    EXPECT_EQ(left_for_the_shell(t), "x") << name << ": the key typed at the shell is the shell's";
  }
}

// The bytes a process has read so far, as the kernel counts them.
long bytes_read_by(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  FILE* file = fopen(path, "r");
  if (!file) return -1;
  long bytes = -1;
  if (fscanf(file, "rchar: %ld", &bytes) != 1) bytes = -1;
  fclose(file);
  return bytes;
}

// Starts keyfit as a job, lets it fall asleep in the raw wait and types the
// first byte of an arrow key; returns once keyfit has read it, or after 2 s.
void start_and_type_an_arrows_first_byte(TerminalRun& t, const std::string& name) {
  ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, job_options())) << name;
  ASSERT_TRUE(asleep_raw_within(t, 2)) << name;
  const long before = bytes_read_by(t.child.job);
  ASSERT_GE(before, 0) << name << ": the kernel counts what keyfit reads";
  ASSERT_NO_FATAL_FAILURE(type_at(t, "\x1b")) << name;
  const double deadline = seconds_now() + 2;
  while (bytes_read_by(t.child.job) == before && seconds_now() < deadline) {
  }
}

// Stopped by SIGSTOP once it has read the first byte of an arrow key, while
// it waits for the rest: continued while the shell has the terminal, keyfit
// ends, for the key was pressed, and leaves the line editor's mode and the
// key typed at the shell alone. The stop has to come within the 50 ms that
// the wait gives the rest of the key; a round where it came too late proves
// nothing and is run again.
TEST(KeyWaitJobControl, StoppedBySigstopOnceTheKeyIsReadItEndsLeavingTheShellAlone) {
  bool stopped_in_time = false;
  for (int attempt = 0; attempt < 10 && !stopped_in_time; ++attempt) {
    const std::string name = "attempt " + std::to_string(attempt);
    TerminalRun t;
    RunCleanup cleanup{t};
    ASSERT_NO_FATAL_FAILURE(start_and_type_an_arrows_first_byte(t, name));
    kill(t.child.job, SIGSTOP);
    stopped_in_time = reported(t, stopped_by(SIGSTOP), 2);
    if (!stopped_in_time) continue;
    ShellModes modes;
    ASSERT_NO_FATAL_FAILURE(shell_takes_the_terminal(t, modes)) << name;
    ASSERT_NO_FATAL_FAILURE(type_at(t, "x")) << name;
    kill(t.child.job, SIGCONT);
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_EQ(run.exit_code, 0) << name << ": the key pressed before the stop ends the wait. "
                                << described(run);
    expect_mode(t, modes.line_editor, name + ": the line editor's mode");
    EXPECT_EQ(left_for_the_shell(t), "x") << name << ": the key typed at the shell is the shell's";
  }
  EXPECT_TRUE(stopped_in_time) << "never stopped within the wait for the rest of the key";
}

// Stopped by SIGSTOP in the 50 ms the wait gives the rest of a key, once it
// has read an arrow's first byte, and continued within them. By fg, at once
// or after the shell has had the terminal, leaving the line editor's mode or
// putting the job's raw one back: keyfit ends, for the key was pressed, and
// puts back the mode from before the wait. By kill -CONT while the shell has
// the terminal: it ends leaving the line editor's mode and the key typed at
// the shell alone. A round where the stop or the continue came too late
// proves nothing and is run again.
TEST(KeyWaitJobControl, ContinuedWhileItWaitsForTheRestOfTheKey) {
  struct Case {
    const char* name;
    bool shell_takes_the_terminal;
    bool continued_while_the_shell_has_it;
    bool fg_puts_the_jobs_mode_back;
  };
  const Case cases[] = {
      {"fg at once", false, false, false},
      {"the shell takes the terminal, fg leaves the line editor's mode", true, false, false},
      {"the shell takes the terminal, fg puts the job's mode back", true, false, true},
      {"kill -CONT while the shell has the terminal", true, true, false},
  };
  constexpr double drain = 0.050;
  constexpr double latest_continue = 0.040;
  for (const Case& c : cases) {
    bool continued_in_time = false;
    for (int attempt = 0; attempt < 10 && !continued_in_time; ++attempt) {
      const std::string name = std::string(c.name) + ", attempt " + std::to_string(attempt);
      TerminalRun t;
      RunCleanup cleanup{t};
      ASSERT_NO_FATAL_FAILURE(start_and_type_an_arrows_first_byte(t, name));
      const double read_at = seconds_now();
      kill(t.child.job, SIGSTOP);
      if (!reported(t, stopped_by(SIGSTOP), drain)) continue;
      ShellModes modes;
      if (c.shell_takes_the_terminal) {
        ASSERT_NO_FATAL_FAILURE(shell_takes_the_terminal(t, modes)) << name;
      }
      if (c.continued_while_the_shell_has_it) {
        ASSERT_NO_FATAL_FAILURE(type_at(t, "x")) << name;
      } else if (c.shell_takes_the_terminal) {
        if (c.fg_puts_the_jobs_mode_back) {
          ASSERT_EQ(tcsetattr(t.slave, TCSANOW, &modes.job), 0) << name;
        }
        ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'f', "foreground")) << name;
      }
      kill(t.child.job, SIGCONT);
      continued_in_time = seconds_now() - read_at < latest_continue;
      // Later, the stop may have come after the wait had put the mode back.
      if (!continued_in_time) continue;
      const ProgramRun run = finish_keyfit(t.child, "", 5);
      EXPECT_EQ(run.exit_code, 0) << name << ": the key pressed before the stop ends the wait. "
                                  << described(run);
      if (c.continued_while_the_shell_has_it) {
        expect_mode(t, modes.line_editor, name + ": the line editor's mode");
        EXPECT_EQ(left_for_the_shell(t), "x") << name << ": the key typed at the shell is the shell's";
      } else {
        expect_mode_restored(t, name + ", at the end");
      }
    }
    EXPECT_TRUE(continued_in_time) << c.name << ": never continued within " << latest_continue
                                   << " s of the key's first byte";
  }
}

TEST(KeyWaitJobControl, StartedInTheBackgroundItStopsAtTheWaitAndWaitsOnceBroughtBack) {
  TerminalRun t;
  RunCleanup cleanup{t};
  ChildOptions options = job_options();
  options.job_in_background = true;
  ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, options));
  ASSERT_TRUE(reported(t, stopped_by(SIGTTOU)));
  expect_mode_restored(t, "stopped before the wait");
  EXPECT_TRUE(quiet_for(t, 0.3));
  ASSERT_NO_FATAL_FAILURE(tell_leader(t, 'f', "foreground"));
  kill(t.child.job, SIGCONT);
  ASSERT_TRUE(reported(t, "continued\n"));
  EXPECT_TRUE(raw_within(t, 2));
  end_with_key(t, "\r", "started in the background");
}

// With SIGTTOU ignored nothing stops keyfit in the background, and the
// terminal is not its to switch: it does not wait.
TEST(KeyWaitJobControl, StartedInTheBackgroundWithSigttouIgnoredItDoesNotWait) {
  TerminalRun t;
  RunCleanup cleanup{t};
  ChildOptions options = job_options();
  options.job_in_background = true;
  options.ignored_signal = SIGTTOU;
  ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, options));
  const ProgramRun run = finish_keyfit(t.child, "", 5);
  EXPECT_EQ(run.exit_code, 0) << described(run);
  EXPECT_FALSE(run.timed_out) << described(run);
  expect_mode_restored(t, "in the background with SIGTTOU ignored");
}

TEST(KeyWaitJobControl, AnIgnoredStopSignalStaysIgnored) {
  for (int signal_number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    const std::string name = strsignal(signal_number);
    TerminalRun t;
    RunCleanup cleanup{t};
    ChildOptions options = job_options();
    options.ignored_signal = signal_number;
    ASSERT_NO_FATAL_FAILURE(start_on_terminal(t, options)) << name;
    ASSERT_TRUE(raw_within(t, 2)) << name;
    kill(t.child.job, signal_number);
    EXPECT_TRUE(quiet_for(t, 0.5)) << name << ": not stopped";
    EXPECT_TRUE(raw_within(t, 0.1)) << name << ": still waiting raw";
    end_with_key(t, "a", name);
  }
}

// Started as a session leader, keyfit's group is orphaned: the kernel drops
// the stop, and the wait goes on raw.
TEST(KeyWait, StopSignalWithoutJobControlLeavesTheWaitGoingOn) {
  TerminalRun t;
  RunCleanup cleanup{t};
  ASSERT_NO_FATAL_FAILURE(start_on_terminal(t));
  ASSERT_TRUE(raw_within(t, 2));
  kill(t.child.pid, SIGTSTP);
  usleep(300 * 1000);
  EXPECT_TRUE(still_running(t));
  EXPECT_TRUE(raw_within(t, 1)) << "raw again after the dropped stop";
  end_with_key(t, "a", "orphaned group");
}

}  // namespace
