// Threads of their own for the searches: a worker runs one function on one
// pointer and is joined by the thread that started it; and how many
// processors keyfit may use to run them (threads_posix.cc,
// threads_windows.cc).
#pragma once

#include <cstddef>

// Stays where it is started until it is joined: its thread reads the function
// and the pointer from it.
struct Worker {
  void (*work)(void* context) = nullptr;
  void* context = nullptr;
  bool started = false;
  // The bytes of address space kept for the thread's stack; 0 for the
  // system's own choice.
  std::size_t stack_size = 0;
  // The platform's handle of the thread, kept as its file keeps it.
  alignas(std::max_align_t) unsigned char thread[32] = {};
};

// Starts a thread running work(context), with the signals that the key wait
// catches held off in it, so that they always reach the thread that waits.
// Gives false when no thread can be started: then nothing runs, and the
// caller does the work itself.
bool start_worker(Worker& worker, void (*work)(void* context), void* context);

// Waits until the worker's thread has ended; what it wrote is then seen by
// the thread that joined it. For a started worker only.
void join_worker(Worker& worker);

// The processors keyfit may use: those of its affinity mask where the system
// keeps one (taskset, cpusets, start /affinity), else those online; no more
// than a CPU quota allows; at least 1.
int processor_count();
