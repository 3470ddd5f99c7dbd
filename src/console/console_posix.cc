// The standard streams on the process's own file descriptors.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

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

void advise_large_pages(void* block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // The large pages of x86-64 and arm64 with 4 KiB pages; a multiple of
  // those of the other platforms that have them.
  constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t end = (start + bytes) & ~(large_page - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}
