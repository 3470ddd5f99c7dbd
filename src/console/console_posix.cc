// The standard streams on the process's own file descriptors.
#include <unistd.h>

#include <cerrno>

#include "console/posix_read.h"
#include "console/streams.h"
#include "text/output.h"

ssize_t read_through_signals(int fd, void* data, std::size_t size) {
  ssize_t n;
  do n = read(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}

namespace {

// One write() to the file descriptor in context, taken up again when a signal
// interrupts it before any byte went.
Written write_some(void* context, const char* data, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  ssize_t n;
  do n = write(fd, data, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

}  // namespace

int write_stream(Stream stream, const char* data, std::size_t size) {
  int fd = stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
  return write_whole(write_some, &fd, data, size);
}

std::size_t read_standard_input(char* data, std::size_t size, int& error) {
  const ssize_t n = read_through_signals(STDIN_FILENO, data, size);
  if (n < 0) error = errno;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}
