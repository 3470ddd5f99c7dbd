// The standard streams on the process's own file descriptors.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "console/posix_read.h"
#include "console/streams.h"
#include "console/threads.h"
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

namespace {

// The standard output's writer: buffers handed to it under the lock, two at
// most waiting, written outside it in the order they came.
struct OutputWriter {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  Worker worker;
  bool tried = false;     // to start the thread
  bool stopping = false;  // once everything handed over is written
  struct Job {
    const char* data;
    std::size_t size;
  } jobs[2] = {};
  int first = 0, pending = 0;  // the job written next, and how many wait
  int error = 0;               // the first failure of its writes
};

// One standard output, one writer.
OutputWriter writer;

void write_handed_over(void*) {
  // A reader gone ends keyfit by SIGPIPE, where the signal keeps its default
  // action, as a write of the dialogue's own thread would: let through here.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
  pthread_mutex_lock(&writer.lock);
  for (;;) {
    while (writer.pending == 0 && !writer.stopping) pthread_cond_wait(&writer.changed, &writer.lock);
    if (writer.pending == 0) break;
    const OutputWriter::Job job = writer.jobs[writer.first];
    pthread_mutex_unlock(&writer.lock);
    const int failure = write_stream(Stream::output, job.data, job.size);
    pthread_mutex_lock(&writer.lock);
    if (writer.error == 0) writer.error = failure;
    writer.first = 1 - writer.first;
    --writer.pending;
    pthread_cond_broadcast(&writer.changed);
  }
  pthread_mutex_unlock(&writer.lock);
}

// Under the lock: until no more than `left` buffers handed over wait or
// are being written.
void wait_for_writer(int left) {
  while (writer.pending > left) pthread_cond_wait(&writer.changed, &writer.lock);
}

// The writer's thread starts with the first piece this large: a dialogue
// typed at a terminal, whose pieces are its prompts, has none.
constexpr std::size_t writer_start_size = std::size_t{64} * 1024;

int hand_over_output(void*, const char* data, std::size_t size) {
  pthread_mutex_lock(&writer.lock);
  if (!writer.tried && size >= writer_start_size) {
    writer.tried = true;
    start_worker(writer.worker, write_handed_over, nullptr);
  }
  if (!writer.worker.started) {
    pthread_mutex_unlock(&writer.lock);
    return write_stream(Stream::output, data, size);
  }
  wait_for_writer(1);
  const int failure = writer.error;
  if (failure == 0) {
    writer.jobs[(writer.first + writer.pending) % 2] = {data, size};
    ++writer.pending;
    pthread_cond_broadcast(&writer.changed);
  }
  // The one handed over before this may still be written; the one before
  // that is done.
  pthread_mutex_unlock(&writer.lock);
  return failure;
}

int settle_output(void*) {
  pthread_mutex_lock(&writer.lock);
  wait_for_writer(0);
  const int failure = writer.error;
  pthread_mutex_unlock(&writer.lock);
  return failure;
}

}  // namespace

bool give_output_a_writer(Output& out) {
  out.spares[0] = zeroed_storage<char>(out.capacity);
  out.spares[1] = zeroed_storage<char>(out.capacity);
  if (!out.spares[0] || !out.spares[1]) {
    out.spares[0] = nullptr;
    out.spares[1] = nullptr;
    return false;
  }
  out.hand_over = hand_over_output;
  out.settle = settle_output;
  return true;
}

void end_output_writer() {
  pthread_mutex_lock(&writer.lock);
  if (!writer.worker.started) {
    pthread_mutex_unlock(&writer.lock);
    return;
  }
  wait_for_writer(0);
  writer.stopping = true;
  pthread_cond_broadcast(&writer.changed);
  pthread_mutex_unlock(&writer.lock);
  join_worker(writer.worker);
}
