// Workers as POSIX threads. A new thread starts with the signal mask of the
// thread that creates it, so the mask is set for pthread_create and put back
// after it.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cstring>
#include <initializer_list>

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
  pthread_t thread;
  const int failure = pthread_create(&thread, nullptr, run_worker, &worker);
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

int processor_count() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online < 1) return 1;
  return online > 1024 ? 1024 : static_cast<int>(online);
}
