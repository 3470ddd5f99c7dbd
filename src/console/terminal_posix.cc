// Raw mode for the key wait. Everything that changes the terminal's mode is
// in this file: save the mode, switch, read one key press, restore. A signal
// that ends the program meanwhile restores the mode first; one that stops it
// (job control) restores it for the stop, and the wait switches again when
// the program is continued. A stop that no handler sees (SIGSTOP) is noticed
// by the continue after it: the terminal may be another job's by then, and
// keyfit touches it only once it is in the foreground again. Only
// POSIX.1-2008 calls, on every system alike.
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
// stop came; the continue handler writes one too.
struct SavedMode {
  volatile sig_atomic_t raw = 0;
  // The stop took the key press with it.
  volatile sig_atomic_t pressed = 0;
  // Continued since the wait last looked: after SIGSTOP, which no handler
  // sees, the terminal holds whatever mode a shell gave it.
  volatile sig_atomic_t continued = 0;
  // raw went without a restore, the terminal being another job's or its mode
  // unknown after SIGSTOP: mode is still the one to put back, not the mode
  // the terminal holds.
  volatile sig_atomic_t lost = 0;
  int fd = -1;
  int wake_read = -1;
  int wake_write = -1;
  termios mode{};
};
SavedMode saved;

// Signals that would end the program while the terminal is raw, the
// job-control signals that would stop it so, and the continue after any stop.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int stopping_signals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t ending_count = sizeof ending_signals / sizeof ending_signals[0];
constexpr std::size_t stopping_count = sizeof stopping_signals / sizeof stopping_signals[0];
constexpr std::size_t caught_count = ending_count + stopping_count + 1;

int caught_signal(std::size_t i) {
  if (i < ending_count) return ending_signals[i];
  return i < ending_count + stopping_count ? stopping_signals[i - ending_count] : SIGCONT;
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

// Whether the terminal is in the foreground, keyfit's to read and to set.
bool in_foreground(int fd) { return tcgetpgrp(fd) == getpgrp(); }

// Whether the wait's mode is on a terminal that is keyfit's to put back.
// Found in the background, after a stop no handler saw, the terminal is
// another job's and its mode that job's: it is left alone, and the mode from
// before the wait is owed for when keyfit is back in the foreground.
bool mode_is_ours() {
  if (saved.raw && !in_foreground(saved.fd)) {
    saved.lost = 1;
    saved.raw = 0;
  }
  return saved.raw;
}

void restore_and_end(int signal_number) {
  if (mode_is_ours()) tcsetattr(saved.fd, TCSAFLUSH, &saved.mode);
  // SA_RESETHAND has put the default action back; the signal, blocked while
  // this handler runs, takes effect as soon as it returns.
  raise(signal_number);
}

void restore_and_stop(int signal_number);

// A full pipe fails the write, and has a byte to wake the wait already.
void wake_the_wait() {
  const char wake = 0;
  [[maybe_unused]] const ssize_t written = write(saved.wake_write, &wake, 1);
}

// Continued, perhaps after SIGSTOP, which no handler sees: the wait looks at
// the terminal again before it touches it. In the background the mode is
// no longer the wait's to put back.
void note_continue(int) {
  const int saved_errno = errno;
  mode_is_ours();
  saved.continued = 1;
  wake_the_wait();
  errno = saved_errno;
}

// Every handler runs with all the caught signals held off, so none of them
// finds the mode half put back. A stop or continue handler does not ask for
// the interrupted call to be restarted: the wait has to switch the mode
// again.
struct sigaction catching_action(int signal_number) {
  struct sigaction action {};
  action.sa_mask = caught_set();
  bool stops = false;
  for (int stopping : stopping_signals) stops = stops || stopping == signal_number;
  const bool continues = signal_number == SIGCONT;
  action.sa_handler = continues ? note_continue : stops ? restore_and_stop : restore_and_end;
  action.sa_flags = stops || continues ? 0 : SA_RESETHAND;
  return action;
}

void restore_and_stop(int signal_number) {
  const int saved_errno = errno;
  if (mode_is_ours()) {
    // A key pressed before the stop still ends the wait: its bytes are taken
    // here, not dropped and not left for the shell to read.
    unsigned char bytes[64];
    while (readable_now(saved.fd) && read(saved.fd, bytes, sizeof bytes) > 0) saved.pressed = 1;
    // No waiting for output to drain in a handler. What is on its way in
    // goes only when it is the rest of the press taken: with no press yet,
    // it is the key that the wait reads once the program is continued.
    tcsetattr(saved.fd, TCSANOW, &saved.mode);
    if (saved.pressed) tcflush(saved.fd, TCIFLUSH);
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
  wake_the_wait();
  errno = saved_errno;
}

// Installs the handler for each caught signal that is not ignored; an ignored
// signal stays ignored. SIGCONT continues the program even when ignored, so
// its handler goes in whatever the program came with.
void catch_signals(struct sigaction (&previous)[caught_count]) {
  for (std::size_t i = 0; i < caught_count; ++i) {
    sigaction(caught_signal(i), nullptr, &previous[i]);
    const struct sigaction action = catching_action(caught_signal(i));
    if (previous[i].sa_handler != SIG_IGN || caught_signal(i) == SIGCONT)
      sigaction(caught_signal(i), &action, nullptr);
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

// Switches the terminal to the wait's mode. The mode to put back is read at
// the first switch in the foreground, and only then: after a stop the
// terminal holds whatever mode the shell left it in when it gave the
// terminal back (its line editor's, or the raw mode it kept for the job it
// saw stop), not the mode from before the wait. The caught signals come in
// only during the switch itself (let_in is the mask the program came with).
Switch switch_to_raw(int fd, const sigset_t& let_in, bool& mode_taken) {
  termios current;
  if (tcgetattr(fd, &current) != 0) return Switch::impossible;
  // In the background the terminal belongs to another job: the mode read is
  // that job's, and nothing may change. Setting the same mode again lets
  // SIGTTOU stop the program, untouched, as it stops any program that sets
  // the terminal from the background; it fails with EIO when nothing could
  // continue the program.
  const bool foreground = in_foreground(fd);
  if (foreground) {
    if (!mode_taken) saved.mode = current;
    mode_taken = true;
    saved.lost = 0;
    saved.raw = 1;
  }
  const termios wanted = foreground ? raw_mode(saved.mode) : current;
  sigset_t held;
  sigprocmask(SIG_SETMASK, &let_in, &held);
  const int result = tcsetattr(fd, TCSANOW, &wanted);
  const int error = errno;
  sigprocmask(SIG_SETMASK, &held, nullptr);
  if (result == 0 && saved.raw) return Switch::done;
  // A stop that came in before the switch took effect put the mode back
  // first, so the switch made the terminal raw after it: undone here, if
  // the terminal is still keyfit's. Continued in the background meanwhile,
  // the switch would have stopped on SIGTTOU instead.
  if (result == 0 && foreground && !saved.lost && in_foreground(fd)) tcsetattr(fd, TCSANOW, &saved.mode);
  saved.raw = 0;
  // Still in the background with SIGTTOU ignored or blocked: nothing will
  // bring the program back to the foreground while it waits, so it does not.
  if (result == 0 && !foreground) return Switch::impossible;
  return result == 0 || error == EINTR ? Switch::again : Switch::impossible;
}

enum class Woken { by_the_terminal, by_a_stop, failed };

// Sleeps until the terminal has something to read or a stop or continue
// handler has run, with the caught signals let in only meanwhile.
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
// restored, so none of it is left for the shell. Gives whether there was a
// press to read.
bool read_key_press(int fd) {
  unsigned char bytes[64];
  const ssize_t first = read_through_signals(fd, bytes, sizeof bytes);
  if (first <= 0) return false;
  constexpr ssize_t longest_character = 4;  // in UTF-8
  if (bytes[0] != 0x1b && first <= longest_character) return true;
  constexpr int pause_ms = 50;
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, pause_ms) > 0 && (ready.revents & POLLIN))
    if (read_through_signals(fd, bytes, sizeof bytes) <= 0) break;
  return true;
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
  saved.continued = 0;
  saved.lost = 0;
  struct sigaction previous_actions[caught_count];
  catch_signals(previous_actions);
  bool mode_taken = false;

  while (!saved.pressed) {
    // Continued with the wait's mode still on: no stop handler ran before
    // (SIGSTOP), and the terminal may hold any mode now, so the wait
    // switches again, keeping the mode to put back.
    if (saved.continued) {
      saved.continued = 0;
      if (saved.raw) {
        saved.raw = 0;
        saved.lost = 1;
      }
    }
    if (!saved.raw) {
      const Switch switched = switch_to_raw(fd, let_in, mode_taken);
      if (switched == Switch::impossible) break;
      if (switched == Switch::again) continue;
    }
    const Woken woken = sleep_for_key(fd, let_in);
    if (woken == Woken::failed) break;
    // Else woken by a stop or a continue: the mode is back or unknown, and
    // the wait ends if the stop took the key press, or switches again. A key
    // is read only from a terminal that is keyfit's: in the background what
    // is typed is the shell's. A read that finds the terminal gone to the
    // background since (SIGTTIN held off, it fails) takes nothing, and the
    // wait goes on once keyfit is back.
    if (woken != Woken::by_the_terminal || saved.continued || !mode_is_ours()) continue;
    if (read_key_press(fd) || mode_is_ours()) break;
  }
  // The mode from before the wait goes back, only on a terminal that is
  // keyfit's; any bytes of the press that were not read go with it, both
  // those the terminal holds (TCSAFLUSH) and those still on their way in
  // (tcflush).
  if (mode_is_ours() || (saved.lost && in_foreground(fd))) {
    tcsetattr(fd, TCSAFLUSH, &saved.mode);
    tcflush(fd, TCIFLUSH);
  }
  saved.raw = 0;
  saved.lost = 0;

  release_signals(previous_actions);
  // A signal held off meanwhile now acts as it would have without the wait.
  sigprocmask(SIG_SETMASK, &let_in, nullptr);
  close(saved.wake_read);
  close(saved.wake_write);
  saved.wake_read = saved.wake_write = -1;
  close(fd);
}
