// The workers on POSIX systems: the signals the key wait catches reach only
// the thread that waits; no worker outlives the searches; searches whose
// threads cannot be started run on the dialogue's own thread; and the
// processors counted are those of the affinity mask, which taskset sets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#if KEYFIT_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "console/threads.h"
#include "core/matrix.h"
#include "dialogue/dialogue.h"
#include "dialogue_text.h"
#include "memory_console.h"
#include "program_runner.h"
#include "transcripts.h"
#include "workloads.h"

namespace {

constexpr int key_wait_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

void read_mask(void* mask) { pthread_sigmask(SIG_BLOCK, nullptr, static_cast<sigset_t*>(mask)); }

TEST(Workers, HoldOffTheKeyWaitsSignalsAndLeaveTheStartersMaskAsItWas) {
  // The starter holds off SIGUSR2 of its own and lets the rest in.
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, SIGUSR2);
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, &own, &before);

  sigset_t in_worker;
  sigemptyset(&in_worker);
  Worker worker;
  ASSERT_TRUE(start_worker(worker, read_mask, &in_worker));
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, &before, &after);
  join_worker(worker);

  for (int signal_number : key_wait_signals) {
    EXPECT_TRUE(sigismember(&in_worker, signal_number)) << "signal " << signal_number << " in the worker";
    EXPECT_FALSE(sigismember(&after, signal_number)) << "signal " << signal_number << " in the starter";
  }
  EXPECT_TRUE(sigismember(&in_worker, SIGUSR2));
  EXPECT_TRUE(sigismember(&after, SIGUSR2));
  // A fault of the worker's own still ends the program.
  EXPECT_FALSE(sigismember(&in_worker, SIGSEGV));
}

// The threads of this process, where the system lists them (Linux); -1
// elsewhere.
int thread_count() {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
       task.increment(error))
    ++count;
  return error || count == 0 ? -1 : count;
}

// What the in-memory run saw: the most threads while it wrote, and the
// threads at the key wait.
struct Seen {
  int (*drain)(void*, const char*, std::size_t) = nullptr;
  int most_while_writing = 0;
  int at_key_wait = 0;
  int alone = 0;  // the threads before the dialogue
};
Seen seen;

int count_and_drain(void* context, const char* data, std::size_t size) {
  const int now = thread_count();
  if (now > seen.most_while_writing) seen.most_while_writing = now;
  return seen.drain(context, data, size);
}

// A joined thread can stay in the list for a moment after its join returns
// (the kernel lists it until it is reaped), so the count is taken again for
// up to a second until it is down to `alone`: a thread still running stays.
void count_at_key_wait() {
  seen.at_key_wait = thread_count();
  for (int tries = 0; tries < 200 && seen.at_key_wait > seen.alone; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen.at_key_wait = thread_count();
  }
}

TEST(ThreadedDialogue, NoThreadWithOneProcessorAndNoneLeftAtTheKeyWait) {
#ifdef KEYFIT_EMULATOR
  GTEST_SKIP() << "qemu-user's own threads come and go in the process's list of threads";
#endif
  // A worker first, so that a thread a runtime keeps of its own once there
  // are threads (ThreadSanitizer's) is counted in what the test starts with.
  Worker first;
  ASSERT_TRUE(start_worker(
      first, [](void*) {}, nullptr));
  join_worker(first);
  const int alone = thread_count();
  if (alone < 0) GTEST_SKIP() << "no list of a process's threads here";
  // A lock of 120 x 120 and a key of 40 x 40 whose searches take a while.
  const Workload workload = workloads[3].make(40);
  std::string input = std::to_string(workload.lock.rows) + " " + std::to_string(workload.lock.cols) + " " +
                      std::to_string(workload.key.rows) + " " + std::to_string(workload.key.cols) + "\n";
  for (const Matrix* m : {&workload.lock, &workload.key})
    for (int32_t r = 0; r < m->rows; ++r)
      for (int32_t c = 0; c < m->cols; ++c) input += std::to_string(matrix_row(*m, r)[c]) + " ";
  for (int processors : {1, 2, 3, 4, 16}) {
    MemoryConsole m;
    // A small buffer: the output is drained many times while the searches run.
    bind_memory_console(m, input, 4096, 64);
    seen = {.drain = m.console.out.drain, .alone = alone};
    m.console.out.drain = count_and_drain;
    m.console.await_key = count_at_key_wait;
    ASSERT_EQ(run_dialogue(m.console, processors), 0) << processors << " processors";
    EXPECT_EQ(seen.at_key_wait, alone) << processors << " processors";
    if (processors == 1) {
      EXPECT_EQ(seen.most_while_writing, alone) << "one processor";
    }
  }
}

TEST(EndToEnd, SearchesWhoseThreadsCannotBeStartedRunOnTheDialoguesThread) {
#if KEYFIT_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
#ifdef KEYFIT_EMULATOR
  GTEST_SKIP() << "qemu-user keeps the address-space limit for itself: every thread would start";
#endif
  // Each thread's stack takes megabytes of address space: under the least
  // limit that keyfit runs in at all no thread can be started, and from
  // there up a few more megabytes at a time, first one and then more.
  const Transcript t = read_transcript("fits_only_after_turning");
  unsigned long least = 1ul << 20;
  ChildOptions options;
  for (;; least += 1ul << 20) {
    ASSERT_LT(least, 1ul << 30) << "keyfit does not run even in 1 GB";
    options.address_space_limit = least;
    if (run_keyfit(t.input, options).exit_code == 0) break;
  }
  for (unsigned long extra = 0; extra <= 48; ++extra) {
    options.address_space_limit = least + (extra << 20);
    const ProgramRun run = run_keyfit(t.input, options);
    EXPECT_EQ(run.exit_code, 0) << "limit " << options.address_space_limit;
    EXPECT_EQ(run.err, "") << "limit " << options.address_space_limit;
    EXPECT_EQ(run.out, t.want) << "limit " << options.address_space_limit;
  }
}

#if KEYFIT_HAVE_SCHED_GETAFFINITY

// The first count processors of the mask, or false when it has fewer.
bool first_processors(const cpu_set_t& mask, int count, cpu_set_t& first) {
  CPU_ZERO(&first);
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu)
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &first);
      --count;
    }
  return count == 0;
}

TEST(ProcessorCount, ThoseOfTheAffinityMask) {
  cpu_set_t whole;
  ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
  // A CPU quota may allow fewer than the mask; up to what it allows, the
  // count is the mask's.
  const int allowed = processor_count();
  for (int count : {1, 2, 3}) {
    cpu_set_t pinned;
    if (count > allowed || !first_processors(whole, count, pinned)) continue;
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0) << count << " processors";
    EXPECT_EQ(processor_count(), count) << "a mask of " << count << " processors";
    ASSERT_EQ(sched_setaffinity(0, sizeof whole, &whole), 0);
  }
  EXPECT_EQ(processor_count(), allowed) << "the mask put back";
}

#ifdef __linux__

// The cpu.max texts of a cgroup two below the root and of those above it,
// nullptr for no file.
struct CpuMaxFiles {
  const char* own;
  const char* middle;
  const char* root;
};

// processor_count in a child of its own, in a mount namespace where the
// cgroup hierarchy is a folder of the given files and /proc/self/cgroup puts
// the process in /keyfit.slice/test.scope. -1 when the system lets no test
// do so.
int count_under_quota(const cpu_set_t& mask, const CpuMaxFiles& files) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/sys/fs/cgroup", "tmpfs", 0, nullptr) != 0)
      _exit(255);
    auto write = [](const char* path, const char* text) {
      if (text == nullptr) return true;
      FILE* file = std::fopen(path, "w");
      const bool written = file != nullptr && std::fputs(text, file) >= 0;
      return file != nullptr && std::fclose(file) == 0 && written;
    };
    if (mkdir("/sys/fs/cgroup/keyfit.slice", 0755) != 0 ||
        mkdir("/sys/fs/cgroup/keyfit.slice/test.scope", 0755) != 0 ||
        !write("/sys/fs/cgroup/cgroup", "1:cpu,cpuacct:/elsewhere\n0::/keyfit.slice/test.scope\n") ||
        !write("/sys/fs/cgroup/keyfit.slice/test.scope/cpu.max", files.own) ||
        !write("/sys/fs/cgroup/keyfit.slice/cpu.max", files.middle) ||
        !write("/sys/fs/cgroup/cpu.max", files.root))
      _exit(254);
    if (mount("/sys/fs/cgroup/cgroup", "/proc/self/cgroup", nullptr, MS_BIND, nullptr) != 0) _exit(255);
    if (sched_setaffinity(0, sizeof mask, &mask) != 0) _exit(253);
    _exit(processor_count());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) >= 253) return -1;
  return WEXITSTATUS(status);
}

TEST(ProcessorCount, NoMoreThanTheCpuQuotaOfTheCgroupAndThoseAboveIt) {
  cpu_set_t whole;
  ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
  cpu_set_t three;
  if (!first_processors(whole, 3, three)) GTEST_SKIP() << "fewer than three processors";
  struct Case {
    std::string name;
    CpuMaxFiles files;
    int want;  // under a mask of three processors
  };
  const Case cases[] = {
      {"one and a half processors", {"150000 100000\n", nullptr, nullptr}, 1},
      {"two", {"200000 100000\n", nullptr, nullptr}, 2},
      {"more than the mask", {"800000 100000\n", nullptr, nullptr}, 3},
      {"no quota", {"max 100000\n", "max 100000\n", nullptr}, 3},
      {"no file", {nullptr, nullptr, nullptr}, 3},
      {"a quota of nothing", {"0 100000\n", nullptr, nullptr}, 1},
      {"garbage", {"a quota\n", "max 100000\n", nullptr}, 3},
      {"the quota of the cgroup above", {"max 100000\n", "100000 100000\n", nullptr}, 1},
      {"the quota at the root", {"max 100000\n", "max 100000\n", "200000 100000\n"}, 2},
      {"the least, its own", {"200000 100000\n", "500000 100000\n", "max 100000\n"}, 2},
      {"the least, above", {"500000 100000\n", "200000 100000\n", "400000 100000\n"}, 2},
  };
  for (const Case& c : cases) {
    const int count = count_under_quota(three, c.files);
    if (count < 0) GTEST_SKIP() << "no mount namespace of a test's own here";
    EXPECT_EQ(count, c.want) << c.name << ", a mask of three processors";
  }
}

#endif  // __linux__

// What a run of keyfit under a tracer saw: how it ended and the threads it
// started.
struct TracedRun {
  int exit_code = -1;
  int threads_started = 0;
  bool timed_out = false;
  std::string trouble;  // what went wrong with the tracing itself
};

// Runs keyfit as taskset does, its affinity mask set before it starts, in a
// new session with no controlling terminal, its input from a file and its
// output thrown away; every thread it starts stops it once, at the clone, and
// is counted. Killed after timeout_seconds.
TracedRun run_traced(const char* input_path, const cpu_set_t& mask, double timeout_seconds = 30) {
  TracedRun run;
  const pid_t pid = fork();
  if (pid < 0) return {.trouble = "no fork"};
  if (pid == 0) {
    setsid();
    const int in = open(input_path, O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0 || dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    if (sched_setaffinity(0, sizeof mask, &mask) != 0) _exit(125);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(124);
    raise(SIGSTOP);  // until the tracer has set its options
    execl(KEYFIT_BINARY, KEYFIT_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return {.trouble = "keyfit lost"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 124) return {.trouble = "ptrace refused"};
  if (!WIFSTOPPED(status)) return {.trouble = "no stop before the exec"};
  const long options = PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return {.trouble = "ptrace refused"};
  }
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  const double deadline = seconds_now() + timeout_seconds;
  for (;;) {
    const pid_t task = waitpid(-1, &status, __WALL | WNOHANG);
    if (task == 0) {
      if (!run.timed_out && seconds_now() > deadline) {
        run.timed_out = true;
        kill(pid, SIGKILL);
      }
      usleep(200);
      continue;
    }
    if (task < 0) return {.trouble = "keyfit lost"};
    if (task == pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
      if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
      return run;
    }
    if (!WIFSTOPPED(status)) continue;  // a thread of keyfit's that ended
    int deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_CLONE << 8)))
      ++run.threads_started;
    else if (WSTOPSIG(status) != SIGTRAP && WSTOPSIG(status) != SIGSTOP)
      deliver = WSTOPSIG(status);  // the exec's and a new thread's first stop are the tracer's own
    ptrace(PTRACE_CONT, task, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
}

TEST(EndToEnd, NoThreadUnderAOneProcessorMaskAThreadAnOrientationUpToFour) {
#if KEYFIT_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtimes start threads of their own, and trace the process at its exit";
#endif
#ifdef KEYFIT_EMULATOR
  GTEST_SKIP() << "under qemu-user the threads traced would be the emulator's";
#endif
  cpu_set_t whole;
  ASSERT_EQ(sched_getaffinity(0, sizeof whole, &whole), 0);
  const std::string input = std::string(KEYFIT_TRANSCRIPTS) + "/fits_only_after_turning.in";
  // A dialogue whose output goes in large pieces (a million bytes of
  // prompts): with two processors or more, the output's writer too.
  char large[] = "/tmp/keyfit_large_dialogue_XXXXXX";
  const int large_fd = mkstemp(large);
  ASSERT_GE(large_fd, 0);
  {
    Matrix lock = *make_matrix(200, 200), key = *make_matrix(2, 2);
    matrix_row(key, 0)[0] = 1;
    const std::string text = dialogue_input(lock, key);
    ASSERT_EQ(write(large_fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(large_fd);
  }
  // Within the CPU quota that keyfit also reads.
  const int allowed = processor_count();
  for (int count : {1, 2, 3, 4, 5}) {
    cpu_set_t pinned;
    if (count > allowed || !first_processors(whole, count, pinned)) continue;
    for (const auto& [path, writer] : {std::pair<const char*, int>{input.c_str(), 0}, {large, 1}}) {
      const TracedRun run = run_traced(path, pinned);
      if (run.trouble == "ptrace refused") GTEST_SKIP() << "no process may be traced here";
      ASSERT_EQ(run.trouble, "") << count << " processors";
      EXPECT_FALSE(run.timed_out) << count << " processors";
      EXPECT_EQ(run.exit_code, 0) << count << " processors";
      EXPECT_EQ(run.threads_started, count == 1 ? 0 : std::min(count, 4) + writer)
          << "taskset of " << count << " processors, " << path;
    }
  }
  unlink(large);
}

#elif defined(__linux__)

// Every C library of Linux has the affinity mask: a build that does not find
// it would count every processor online, whatever taskset says.
TEST(ProcessorCount, ThoseOfTheAffinityMask) { FAIL() << "the build found no sched_getaffinity"; }

#endif  // KEYFIT_HAVE_SCHED_GETAFFINITY

}  // namespace
