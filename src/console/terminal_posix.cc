// Raw mode for the key wait. Everything that changes the terminal's mode is
// in this file: save the mode, switch, read one key press, restore; a signal
// that arrives meanwhile restores the mode before it ends the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "console/terminal.h"

namespace {

// The one piece of global state: the mode to put back, for the signal handler.
struct SavedMode {
  volatile sig_atomic_t active = 0;
  int fd = -1;
  termios mode{};
};
SavedMode saved;

// Signals that would end the program while the terminal is raw.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];

void restore_and_end(int signal_number) {
  if (saved.active) tcsetattr(saved.fd, TCSAFLUSH, &saved.mode);
  // SA_RESETHAND has put the default action back; the signal, blocked while
  // this handler runs, takes effect as soon as it returns.
  raise(signal_number);
}

// Installs the handler for each ending signal that is not ignored; an ignored
// signal stays ignored.
void catch_ending_signals(struct sigaction (&previous)[ending_signal_count]) {
  struct sigaction handler {};
  handler.sa_handler = restore_and_end;
  handler.sa_flags = SA_RESETHAND;
  sigemptyset(&handler.sa_mask);
  for (int signal_number : ending_signals) sigaddset(&handler.sa_mask, signal_number);
  for (std::size_t i = 0; i < ending_signal_count; ++i) {
    sigaction(ending_signals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler != SIG_IGN) sigaction(ending_signals[i], &handler, nullptr);
  }
}

void release_ending_signals(const struct sigaction (&previous)[ending_signal_count]) {
  for (std::size_t i = 0; i < ending_signal_count; ++i) sigaction(ending_signals[i], &previous[i], nullptr);
}

termios raw_mode(termios mode) {
  // No line editing, no echo, and Ctrl-C, Ctrl-Z, Ctrl-S arrive as keys.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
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
  termios previous;
  if (tcgetattr(fd, &previous) != 0) {
    close(fd);
    return;
  }

  saved.fd = fd;
  saved.mode = previous;
  struct sigaction previous_actions[ending_signal_count];
  catch_ending_signals(previous_actions);
  saved.active = 1;

  const termios raw = raw_mode(previous);
  if (tcsetattr(fd, TCSANOW, &raw) == 0) read_key_press(fd);
  // TCSAFLUSH also drops any bytes of the press that were not read.
  tcsetattr(fd, TCSAFLUSH, &previous);

  saved.active = 0;
  release_ending_signals(previous_actions);
  close(fd);
}
