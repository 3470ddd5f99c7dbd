// Raw mode for the key wait. Everything that changes the terminal's mode is
// in this file: save the mode, switch, read one key press, restore. A signal
// that ends the program meanwhile restores the mode first; one that stops it
// (job control) restores it for the stop, and the wait switches again when
// the program is continued. Only POSIX.1-2008 calls, on every system alike.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console/posix_read.h"
#include "console/terminal.h"

namespace {

// The one piece of global state: what the signal handlers need. raw is set
// just before the switch and cleared by whoever puts the mode back, so a
// handler never leaves the terminal raw and touches it only when the wait
// may have switched it. A stop handler writes a byte to the wake pipe, so the
// wait never sleeps on a stop it has not seen, however close to its poll the
// stop came; pressed tells it that the stop took the key press with it.
struct SavedMode {
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t pressed = 0;
  int fd = -1;
  int wake_read = -1;
  int wake_write = -1;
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

bool readable_now(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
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
    // A key pressed before the stop still ends the wait: its bytes are taken
    // here, not dropped and not left for the shell to read.
    unsigned char bytes[64];
    while (readable_now(saved.fd) && read(saved.fd, bytes, sizeof bytes) > 0) saved.pressed = 1;
    // No waiting for output to drain in a handler.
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
  // A full pipe fails the write, and has a byte to wake the wait already.
  const char wake = 0;
  [[maybe_unused]] const ssize_t written = write(saved.wake_write, &wake, 1);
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

// The wait's mode, made from the mode it starts from and nothing else.
termios raw_mode(termios mode) {
  // No line editing, so a key counts without Enter; no echo, so it is not shown.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals; Ctrl-V is a key, not
  // "take the next key literally".
  mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN);
  // Ctrl-S and Ctrl-Q are keys, not flow control; Enter is read as sent.
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  // A read returns as soon as one byte is there, with no timer.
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
  // A stop that came in before the switch took effect put the mode back
  // first, so the switch made the terminal raw after it: undone here.
  if (result == 0 && foreground) tcsetattr(fd, TCSANOW, &current);
  saved.raw = 0;
  // Still in the background with SIGTTOU ignored or blocked: nothing will
  // bring the program back to the foreground while it waits, so it does not.
  if (result == 0 && !foreground) return Switch::impossible;
  return result == 0 || error == EINTR ? Switch::again : Switch::impossible;
}

enum class Woken { by_the_terminal, by_a_stop, failed };

// Sleeps until the terminal has something to read or a stop handler has run,
// with the caught signals let in only meanwhile.
Woken sleep_for_key(int fd, const sigset_t& let_in) {
  pollfd ready[2] = {{fd, POLLIN, 0}, {saved.wake_read, POLLIN, 0}};
  sigset_t held;
  sigprocmask(SIG_SETMASK, &let_in, &held);
  const int n = poll(ready, 2, -1);
  const int error = errno;
  sigprocmask(SIG_SETMASK, &held, nullptr);
  unsigned char bytes[16];
  if (ready[1].revents)
    while (read_through_signals(saved.wake_read, bytes, sizeof bytes) > 0) {
    }
  if (n < 0 && error != EINTR) return Woken::failed;
  return n > 0 && ready[0].revents ? Woken::by_the_terminal : Woken::by_a_stop;
}

// One press: its first bytes, and when they are more than one key sends (an
// escape sequence of an arrow or function key, or a paste) the rest, which
// goes on coming until a pause. What is still unread goes when the mode is
// restored, so none of it is left for the shell.
void read_key_press(int fd) {
  unsigned char bytes[64];
  const ssize_t first = read_through_signals(fd, bytes, sizeof bytes);
  constexpr ssize_t longest_character = 4;  // in UTF-8
  if (first <= 0 || (bytes[0] != 0x1b && first <= longest_character)) return;
  constexpr int pause_ms = 50;
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, pause_ms) > 0 && (ready.revents & POLLIN))
    if (read_through_signals(fd, bytes, sizeof bytes) <= 0) return;
}

// The self-pipe, both ends non-blocking: a handler's write never blocks, nor
// does emptying it. Not inherited by programs keyfit would start.
bool make_wake_pipe() {
  int ends[2];
  if (pipe(ends) != 0) return false;
  for (int end : ends) {
    fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
    fcntl(end, F_SETFD, fcntl(end, F_GETFD) | FD_CLOEXEC);
  }
  saved.wake_read = ends[0];
  saved.wake_write = ends[1];
  return true;
}

}  // namespace

void wait_for_key() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios probe;
  if (tcgetattr(fd, &probe) != 0 || !make_wake_pipe()) {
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
  saved.pressed = 0;
  struct sigaction previous_actions[caught_count];
  catch_signals(previous_actions);

  while (!saved.pressed) {
    if (!saved.raw) {
      const Switch switched = switch_to_raw(fd, let_in);
      if (switched == Switch::impossible) break;
      if (switched == Switch::again) continue;
    }
    const Woken woken = sleep_for_key(fd, let_in);
    if (woken == Woken::failed) break;
    // Else woken by a stop: the mode is back, and the wait ends if the stop
    // took the key press, or switches again.
    if (woken == Woken::by_the_terminal && saved.raw) {
      read_key_press(fd);
      break;
    }
  }
  if (saved.raw) {
    // Any bytes of the press that were not read go, both those the terminal
    // holds (TCSAFLUSH) and those still on their way in (tcflush).
    tcsetattr(fd, TCSAFLUSH, &saved.mode);
    tcflush(fd, TCIFLUSH);
  }
  saved.raw = 0;

  release_signals(previous_actions);
  // A signal held off meanwhile now acts as it would have without the wait.
  sigprocmask(SIG_SETMASK, &let_in, nullptr);
  close(saved.wake_read);
  close(saved.wake_write);
  saved.wake_read = saved.wake_write = -1;
  close(fd);
}
