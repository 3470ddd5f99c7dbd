// The console on the process's own file descriptors.
#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "console/terminal.h"

namespace {

// Large pieces keep a piped transcript to few system calls.
constexpr std::size_t output_capacity = std::size_t{128} * 1024;
constexpr std::size_t input_capacity = std::size_t{64} * 1024;
constexpr std::size_t error_capacity = 1024;

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int write_standard_output(void*, const char* data, std::size_t size) {
  return write_all(STDOUT_FILENO, data, size);
}

int write_standard_error(void*, const char* data, std::size_t size) {
  return write_all(STDERR_FILENO, data, size);
}

// A read error ends the input, as the end of the file does.
std::size_t read_standard_input(void*, char* data, std::size_t size) {
  ssize_t n;
  do n = read(STDIN_FILENO, data, size);
  while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

bool bind_standard_console(Console& console) {
  console.out = make_output(write_standard_output, nullptr, output_capacity);
  console.err = make_output(write_standard_error, nullptr, error_capacity);
  console.in = make_input(read_standard_input, nullptr, input_capacity, &console.out);
  console.wait_for_key = wait_for_key;
  if (console.out.buffer && console.err.buffer && console.in.buffer) return true;
  constexpr char message[] = "keyfit: cannot allocate the console buffers\n";
  write_all(STDERR_FILENO, message, sizeof message - 1);
  return false;
}
