// Raw mode for the key wait. Everything that changes the terminal's mode is
// in this file: save the mode, switch, read one key press, restore. A signal
// that ends the program meanwhile restores the mode first; one that stops it
// (job control) restores it for the stop, and the wait switches again when
// the program is continued.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console/terminal.h"

namespace {

// The one piece of global state: the mode to put back, for the signal
// handlers. raw is set just before the switch and cleared by whoever puts the
// mode back, so a handler never leaves the terminal raw and touches it only
// when the wait may have switched it.
struct SavedMode {
  volatile sig_atomic_t raw = 0;
  int fd = -1;
  termios mode{};
};
SavedMode saved;

// Signals that would end the program while the terminal is raw, and the
// job-control signals that would stop it so.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t ending_count = sizeof ending_signals / sizeof ending_signals[0];
constexpr std::size_t stopping_count = sizeof stopping_signals / sizeof stopping_signals[0];
constexpr std::size_t caught_count = ending_count + stopping_count;

int caught_signal(std::size_t i) {
  return i < ending_count ? ending_signals[i] : stopping_signals[i - ending_count];
}

sigset_t caught_set() {
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = 0; i < caught_count; ++i) sigaddset(&set, caught_signal(i));
  return set;
}

void restore_and_end(int signal_number) {
  if (saved.raw) tcsetattr(saved.fd, TCSAFLUSH, &saved.mode);
  // SA_RESETHAND has put the default action back; the signal, blocked while
  // this handler runs, takes effect as soon as it returns.
  raise(signal_number);
}

void restore_and_stop(int signal_number);

// Every handler runs with all the caught signals held off, so none of them
// finds the mode half put back. A stop handler does not ask for the
// interrupted call to be restarted: the wait has to switch the mode again.
struct sigaction catching_action(int signal_number) {
  struct sigaction action {};
  action.sa_mask = caught_set();
  bool stops = false;
  for (int stopping : stopping_signals) stops = stops || stopping == signal_number;
  action.sa_handler = stops ? restore_and_stop : restore_and_end;
  action.sa_flags = stops ? 0 : SA_RESETHAND;
  return action;
}

void restore_and_stop(int signal_number) {
  const int saved_errno = errno;
  if (saved.raw) {
    // No waiting for output to drain in a handler; a key press the wait has
    // not read yet is dropped rather than left for the shell to read.
    tcsetattr(saved.fd, TCSANOW, &saved.mode);
    tcflush(saved.fd, TCIFLUSH);
    saved.raw = 0;
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Raised while held off, the signal waits; one more sent meanwhile merges
  // with it, so a single SIGCONT goes on. Letting it in stops the program
  // here, with the default action.
  raise(signal_number);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  const struct sigaction again = catching_action(signal_number);
  sigaction(signal_number, &again, nullptr);
  errno = saved_errno;
}

// Installs the handler for each caught signal that is not ignored; an ignored
// signal stays ignored.
void catch_signals(struct sigaction (&previous)[caught_count]) {
  for (std::size_t i = 0; i < caught_count; ++i) {
    sigaction(caught_signal(i), nullptr, &previous[i]);
    const struct sigaction action = catching_action(caught_signal(i));
    if (previous[i].sa_handler != SIG_IGN) sigaction(caught_signal(i), &action, nullptr);
  }
}

void release_signals(const struct sigaction (&previous)[caught_count]) {
  for (std::size_t i = 0; i < caught_count; ++i) sigaction(caught_signal(i), &previous[i], nullptr);
}

termios raw_mode(termios mode) {
  // No line editing, no echo, and Ctrl-C, Ctrl-Z, Ctrl-S arrive as keys.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

enum class Switch { done, again, impossible };

// Switches the terminal to the wait's mode, reading the mode to put back
// afresh: after a stop the shell may have set the terminal before continuing
// the program. The caught signals come in only during the switch itself
// (let_in is the mask the program came with).
Switch switch_to_raw(int fd, const sigset_t& let_in) {
  termios current;
  if (tcgetattr(fd, &current) != 0) return Switch::impossible;
  // In the background the terminal belongs to another job: the mode read is
  // that job's, and nothing may change. Setting the same mode again lets
  // SIGTTOU stop the program, untouched, as it stops any program that sets
  // the terminal from the background; it fails with EIO when nothing could
  // continue the program.
  const bool foreground = tcgetpgrp(fd) == getpgrp();
  const termios wanted = foreground ? raw_mode(current) : current;
  if (foreground) {
    saved.mode = current;
    saved.raw = 1;
  }
  sigset_t held;
  sigprocmask(SIG_SETMASK, &let_in, &held);
  const int result = tcsetattr(fd, TCSANOW, &wanted);
  const int error = errno;
  sigprocmask(SIG_SETMASK, &held, nullptr);
  if (result == 0 && saved.raw) return Switch::done;
  saved.raw = 0;
  // Still in the background with SIGTTOU ignored or blocked: nothing will
  // bring the program back to the foreground while it waits, so it does not.
  if (result == 0 && !foreground) return Switch::impossible;
  return result == 0 || error == EINTR ? Switch::again : Switch::impossible;
}

ssize_t read_some(int fd, unsigned char* bytes, std::size_t size) {
  ssize_t n;
  do n = read(fd, bytes, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// One press: its first bytes, and for a key that sends an escape sequence
// (arrows, function keys) the rest of the sequence, which may come a little
// later. Whatever is still unread goes when the mode is restored.
void read_key_press(int fd) {
  unsigned char bytes[64];
  if (read_some(fd, bytes, sizeof bytes) <= 0 || bytes[0] != 0x1b) return;
  constexpr int sequence_gap_ms = 50;
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, sequence_gap_ms) > 0 && (ready.revents & POLLIN))
    if (read_some(fd, bytes, sizeof bytes) <= 0) return;
}

}  // namespace

void wait_for_key() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios probe;
  if (tcgetattr(fd, &probe) != 0) {
    close(fd);
    return;
  }

  // The caught signals are held off except while the mode is switched and
  // while the wait sleeps for the key, so a handler finds the saved mode whole
  // and a stop always ends in a new switch.
  const sigset_t caught = caught_set();
  sigset_t let_in;
  sigprocmask(SIG_BLOCK, &caught, &let_in);
  saved.fd = fd;
  struct sigaction previous_actions[caught_count];
  catch_signals(previous_actions);

  for (;;) {
    if (!saved.raw) {
      const Switch switched = switch_to_raw(fd, let_in);
      if (switched == Switch::impossible) break;
      if (switched == Switch::again) continue;
    }
    pollfd ready{fd, POLLIN, 0};
    const int n = ppoll(&ready, 1, nullptr, &let_in);
    if (n > 0 && saved.raw) {
      read_key_press(fd);
      break;
    }
    // EINTR: stopped and continued, so the mode is back and is switched again.
    if (n < 0 && errno != EINTR) break;
  }
  // TCSAFLUSH also drops any bytes of the press that were not read.
  if (saved.raw) tcsetattr(fd, TCSAFLUSH, &saved.mode);
  saved.raw = 0;

  release_signals(previous_actions);
  // A signal held off meanwhile now acts as it would have without the wait.
  sigprocmask(SIG_SETMASK, &let_in, nullptr);
  close(fd);
}
