// Workers as POSIX threads. A new thread starts with the signal mask of the
// thread that creates it, so the mask is set for pthread_create and put back
// after it. The processors are those of the affinity mask where the system
// keeps one (Linux), within the cgroup's CPU quota.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#if KEYFIT_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#endif

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "console/posix_read.h"
#include "console/processors.h"
#include "console/threads.h"

namespace {

static_assert(sizeof(pthread_t) <= sizeof Worker::thread && alignof(pthread_t) <= alignof(std::max_align_t));

void* run_worker(void* worker) {
  const Worker& w = *static_cast<const Worker*>(worker);
  w.work(w.context);
  return nullptr;
}

// Every signal that can be held off: those the key wait catches (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU) and any other sent to
// the process, which a worker has no use for either. Not the ones a fault of
// the thread itself raises: held off, those would have no defined effect.
sigset_t held_in_workers() {
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&held, fault);
  return held;
}

}  // namespace

bool start_worker(Worker& worker, void (*work)(void*), void* context) {
  assert(!worker.started);
  worker.work = work;
  worker.context = context;
  const sigset_t held = held_in_workers();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int failure = worker.stack_size == 0 ? 0 : pthread_attr_setstacksize(&attributes, worker.stack_size);
  pthread_t thread;
  if (failure == 0) failure = pthread_create(&thread, &attributes, run_worker, &worker);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (failure != 0) return false;
  std::memcpy(worker.thread, &thread, sizeof thread);
  worker.started = true;
  return true;
}

void join_worker(Worker& worker) {
  assert(worker.started);
  pthread_t thread;
  std::memcpy(&thread, worker.thread, sizeof thread);
  pthread_join(thread, nullptr);
  worker.started = false;
}

namespace {

// The processors of the calling thread's affinity mask, which taskset and
// cpusets set; 0 where the system keeps none, or more processors than a
// cpu_set_t holds.
int affinity_processors() {
#if KEYFIT_HAVE_SCHED_GETAFFINITY
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) != 0) return 0;
  return count_set_bits(reinterpret_cast<const unsigned char*>(&mask), sizeof mask);
#else
  return 0;
#endif
}

// Reads the whole of a small file into text; its length, or 0 when it cannot
// be read or does not fit.
std::size_t read_small_file(const char* path, char* text, std::size_t capacity) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t length = 0;
  for (;;) {
    const ssize_t got = read_through_signals(fd, text + length, capacity - length);
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    if (length == capacity) break;
  }
  close(fd);
  return length < capacity ? length : 0;
}

// The CPU quota of the process's cgroup v2 and of each cgroup above it, the
// least of them, as Rust's available_parallelism reads it; 0 for none. The
// unified hierarchy is taken to be at /sys/fs/cgroup, where systemd and
// container runtimes put it.
int quota_processors() {
  char cgroups[4096];
  const std::string_view own =
      unified_cgroup({cgroups, read_small_file("/proc/self/cgroup", cgroups, sizeof cgroups)});
  constexpr std::string_view mount = "/sys/fs/cgroup";
  constexpr std::string_view file = "/cpu.max";
  char path[4096];
  if (own.empty() || own[0] != '/' || mount.size() + own.size() + file.size() >= sizeof path) return 0;
  std::memcpy(path, mount.data(), mount.size());
  std::memcpy(path + mount.size(), own.data(), own.size());
  std::size_t end = mount.size() + own.size();
  int least = 0;
  for (;;) {
    // From the cgroup up to the root, whose cpu.max, where there is one, is
    // the whole hierarchy's (a container's own root).
    if (path[end - 1] == '/') --end;
    std::memcpy(path + end, file.data(), file.size());
    path[end + file.size()] = '\0';
    char cpu_max[64];
    const int quota = cpu_max_processors({cpu_max, read_small_file(path, cpu_max, sizeof cpu_max)});
    if (quota > 0 && (least == 0 || quota < least)) least = quota;
    if (end == mount.size()) return least;
    while (path[end - 1] != '/') --end;
  }
}

}  // namespace

int processor_count() {
  return usable_processors({.affinity = affinity_processors(),
                            .online = sysconf(_SC_NPROCESSORS_ONLN),
                            .quota = quota_processors()});
}
