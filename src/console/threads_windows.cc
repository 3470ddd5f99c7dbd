// Workers as Windows threads. Ctrl-Break and the closing of the console reach
// the program on a thread of the system's own, not through any thread's mask,
// so there is nothing to hold off here. The processors are those of the
// process's affinity mask.
#include <windows.h>

#include <bit>
#include <cassert>
#include <cstring>

#include "console/processors.h"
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
  const HANDLE thread = CreateThread(nullptr, worker.stack_size, run_worker, &worker,
                                     worker.stack_size == 0 ? 0 : STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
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
  // The mask covers the process's processor group, all of the processors on
  // a machine of up to 64 of them.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  int affinity = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0)
    affinity = std::popcount(process_mask);
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return usable_processors({.affinity = affinity, .online = static_cast<long>(system.dwNumberOfProcessors)});
}
