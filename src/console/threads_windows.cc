// Workers as Windows threads. Ctrl-Break and the closing of the console reach
// the program on a thread of the system's own, not through any thread's mask,
// so there is nothing to hold off here.
#include <windows.h>

#include <cassert>
#include <cstring>

#include "console/threads.h"

namespace {

static_assert(sizeof(HANDLE) <= sizeof Worker::thread);

DWORD WINAPI run_worker(LPVOID worker) {
  const Worker& w = *static_cast<const Worker*>(worker);
  w.work(w.context);
  return 0;
}

}  // namespace

bool start_worker(Worker& worker, void (*work)(void*), void* context) {
  assert(!worker.started);
  worker.work = work;
  worker.context = context;
  const HANDLE thread = CreateThread(nullptr, 0, run_worker, &worker, 0, nullptr);
  if (thread == nullptr) return false;
  std::memcpy(worker.thread, &thread, sizeof thread);
  worker.started = true;
  return true;
}

void join_worker(Worker& worker) {
  assert(worker.started);
  HANDLE thread;
  std::memcpy(&thread, worker.thread, sizeof thread);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  worker.started = false;
}

int processor_count() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}
