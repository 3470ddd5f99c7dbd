// The standard streams on the process's own file descriptors.
#include <unistd.h>

#include <cerrno>

#include "console/posix_read.h"
#include "console/streams.h"

ssize_t read_through_signals(int fd, void* data, std::size_t size) {
  ssize_t n;
  do n = read(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

int write_stream(Stream stream, const char* data, std::size_t size) {
  const int fd = stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::size_t read_standard_input(char* data, std::size_t size) {
  const ssize_t n = read_through_signals(STDIN_FILENO, data, size);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}
