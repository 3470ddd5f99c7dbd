// How many processors keyfit may use, worked out from what the system tells:
// plain code, tested on every platform; threads_posix.cc and
// threads_windows.cc ask the system.
#pragma once

#include <cstddef>
#include <string_view>

// What the system says, each 0 where it says nothing.
struct ProcessorFigures {
  int affinity = 0;  // the processors of the process's affinity mask
  long online = 0;   // the processors online
  int quota = 0;     // the processors' worth of time the CPU quota allows
};

// The processors of the affinity mask where there is one, else those online;
// no more than the quota allows; at least 1 and at most 1024.
int usable_processors(const ProcessorFigures& figures);

// The processors' worth of a cgroup's cpu.max ("QUOTA PERIOD", both in
// microseconds, or "max PERIOD" for no quota): the quota over the period,
// rounded down, at least 1; 0 for no quota, and for text that is not one.
int cpu_max_processors(std::string_view cpu_max);

// The process's own cgroup in the unified hierarchy, from /proc/self/cgroup:
// the path of its "0::" line ("/" at the hierarchy's root); empty without one.
std::string_view unified_cgroup(std::string_view proc_self_cgroup);

// The bits set in size bytes: the processors of an affinity mask.
int count_set_bits(const unsigned char* bytes, std::size_t size);
