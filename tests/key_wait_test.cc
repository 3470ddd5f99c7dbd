// The closing key wait on a real terminal: a pseudo-terminal is the program's
// controlling terminal while its standard input and output are pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "program_runner.h"

namespace {

const char* const dialogue = "1 1 1 1 0 1\n";
const char* const last_report = "povorot na 270 gradusov\n1 \nvpravo na 0, vniz na 0, podxodit\n";

struct TerminalRun {
  int master = -1;
  int slave = -1;
  termios before{};
  Child child;
  std::string out;
};

// Starts keyfit on a fresh terminal and lets it run up to the key wait.
void start_on_terminal(TerminalRun& t) {
  ASSERT_EQ(openpty(&t.master, &t.slave, nullptr, nullptr, nullptr), 0);
  fcntl(t.master, F_SETFD, FD_CLOEXEC);
  fcntl(t.slave, F_SETFD, FD_CLOEXEC);
  ASSERT_EQ(tcgetattr(t.slave, &t.before), 0);
  ASSERT_TRUE(t.before.c_lflag & ICANON);
  ChildOptions options;
  options.controlling_terminal = t.slave;
  t.child = start_keyfit(options);
  ASSERT_EQ(write(t.child.to_stdin, dialogue, strlen(dialogue)), static_cast<ssize_t>(strlen(dialogue)));
  close(t.child.to_stdin);
  t.child.to_stdin = -1;
  ASSERT_TRUE(read_until(t.child.from_stdout, t.out, last_report, 5))
      << "every result is out before the wait";
}

bool raw_within(int slave, double seconds) {
  const double deadline = seconds_now() + seconds;
  termios mode;
  while (seconds_now() < deadline) {
    if (tcgetattr(slave, &mode) == 0 && !(mode.c_lflag & (ICANON | ECHO))) return true;
    usleep(5000);
  }
  return false;
}

bool still_running(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == 0;
}

void expect_mode_restored(const TerminalRun& t, const std::string& name) {
  termios after;
  ASSERT_EQ(tcgetattr(t.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, t.before.c_lflag) << name;
  EXPECT_EQ(after.c_iflag, t.before.c_iflag) << name;
  EXPECT_EQ(after.c_cc[VMIN], t.before.c_cc[VMIN]) << name;
}

void close_terminal(TerminalRun& t) {
  close(t.master);
  close(t.slave);
}

TEST(KeyWait, OneKeyPressEndsItWhateverTheKey) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"letter", "a"},    {"Enter", "\r"},     {"arrow", "\x1b[A"},
      {"F1", "\x1bOP"},   {"F5", "\x1b[15~"},  {"Ctrl-C", "\x03"},
      {"Ctrl-Z", "\x1a"}, {"Ctrl-\\", "\x1c"}, {"two-byte letter", "\xd0\xb9"},
  };
  for (const Case& c : cases) {
    TerminalRun t;
    start_on_terminal(t);
    ASSERT_TRUE(raw_within(t.slave, 2)) << c.name << ": echo and line mode are off while it waits";
    usleep(500 * 1000);
    ASSERT_TRUE(still_running(t.child.pid)) << c.name << ": it waits for a key";
    ASSERT_EQ(write(t.master, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    const double pressed = seconds_now();
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_LT(seconds_now() - pressed, 1.0) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    expect_mode_restored(t, c.name);
    int unread = -1;
    ASSERT_EQ(ioctl(t.slave, FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0) << c.name << ": the whole key press is used up";
    close_terminal(t);
  }
}

TEST(KeyWait, SignalDuringTheWaitRestoresTheModeAndEndsWithIt) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    const std::string name = strsignal(signal_number);
    TerminalRun t;
    start_on_terminal(t);
    ASSERT_TRUE(raw_within(t.slave, 2)) << name;
    kill(t.child.pid, signal_number);
    const ProgramRun run = finish_keyfit(t.child, "", 5);
    EXPECT_EQ(run.signal, signal_number) << name;
    expect_mode_restored(t, name);
    close_terminal(t);
  }
}

}  // namespace
