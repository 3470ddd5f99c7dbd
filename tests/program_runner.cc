// Starting keyfit as a child and talking to it over pipes.
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A cross build's tests run under an emulator, and keyfit runs under it too:
// KEYFIT_EMULATOR is its command, each word a string and a comma after it.
#ifndef KEYFIT_EMULATOR
#define KEYFIT_EMULATOR
#endif

namespace {

// Runs keyfit as a child process over pipes, files or a terminal, and turns what it printed and
// how it ended into results and readable failure texts. start_keyfit forks and returns the
// parent's pipe ends in a Child; read_until and read_through can then follow the output step by
// step, and finish_keyfit comes last, as it closes those ends and reaps the process. For a job, a
// session leader stands between the two: child.pid is the leader, child.job is keyfit, and two
// more pipes carry reports and one-letter commands.
void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
}

void exec_keyfit(const ChildOptions& options, int in[2], int out[2], int err[2]) {
  // An ignored signal stays ignored across exec, and start_keyfit ignores SIGPIPE before it forks,
  // so the default has to be put back here. The same goes for SIGTTOU, which lead_job ignores.
  signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  signal(SIGTTOU, SIG_DFL);
  // Comes after the resets, so that the option can name one of those two signals as well; 0 means
  // none.
  if (options.ignored_signal) signal(options.ignored_signal, SIG_IGN);
  if (!options.leak_check) {
    const char* asan_options = getenv("ASAN_OPTIONS");
    // Added after what the environment already holds, so the other sanitizer options are kept.
    const std::string without_leaks = std::string(asan_options ? asan_options : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", without_leaks.c_str(), 1);
  }
  if (options.address_space_limit) {
    rlimit limit{options.address_space_limit, options.address_space_limit};
    setrlimit(RLIMIT_AS, &limit);
  }
  const int stdin_fd = options.stdin_path ? open(options.stdin_path, O_RDONLY) : in[0];
  const int stdout_fd = options.stdout_path ? open(options.stdout_path, O_WRONLY) : out[1];
  // The pipe ends are close-on-exec, but copies made by dup2 are not, so keyfit starts with 0, 1
  // and 2 and without the other pipe ends.
  dup2(stdin_fd, 0);
  dup2(stdout_fd, 1);
  dup2(err[1], 2);
  if (options.close_stdin) close(0);
  if (options.close_stdout) close(1);
  // The emulator macro is either empty or a list of words with their commas, so command[0] is the
  // emulator if there is one and keyfit otherwise.
  const char* const command[] = {KEYFIT_EMULATOR KEYFIT_BINARY, nullptr};
  execv(command[0], const_cast<char* const*>(command));
  // Reached only if exec failed. Unlike exit, _exit does not flush stdio buffers copied from the
  // parent or run its exit handlers.
  _exit(127);
}

// The session leader of a job: keyfit in a process group of its own, given
// the terminal unless it starts in the background. It reports the job's stops
// and continues, carries out the commands, and ends as keyfit ends.
[[noreturn]] void lead_job(const ChildOptions& options, int in[2], int out[2], int err[2], int reports,
                           int commands) {
  const int terminal = options.controlling_terminal;
  // The leader hands the terminal over while it is itself in the background.
  signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    exec_keyfit(options, in, out, err);
  }
  // Both sides set the group, since either may run first: the leader needs it to exist before
  // handing over the terminal, and keyfit before it execs.
  setpgid(job, job);
  // A write end kept open here would hide the end of input from keyfit, and the end of output from
  // the test.
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
  if (!options.job_in_background) tcsetpgrp(terminal, job);
  // Should the test go away, the leader does not outlive it for long.
  alarm(60);
  // Sent only after the group and the terminal are arranged, so start_keyfit, which waits for this
  // line, returns with both in place.
  dprintf(reports, "started %d\n", static_cast<int>(job));
  for (;;) {
    int status;
    if (waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED) == job) {
      if (WIFSTOPPED(status)) dprintf(reports, "stopped %d\n", WSTOPSIG(status));
      if (WIFCONTINUED(status)) dprintf(reports, "continued\n");
      if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
      // The leader dies of the same signal, so that whoever waits for it sees keyfit's own ending;
      // the exit status is the fallback if raise returns.
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        _exit(128 + WTERMSIG(status));
      }
    }
    // The 2 ms wait also paces the loop, which looks for a change in the job on each pass.
    pollfd command{commands, POLLIN, 0};
    if (poll(&command, 1, 2) <= 0) continue;
    char c = 0;
    // At the end of the command pipe the descriptor becomes -1, which poll skips. Left in place,
    // the hang-up would make poll return at once on each pass.
    if (read(commands, &c, 1) != 1)
      commands = -1;
    else if (c == 'f' && tcsetpgrp(terminal, job) == 0)
      dprintf(reports, "foreground\n");
    else if (c == 'b' && tcsetpgrp(terminal, getpgrp()) == 0)
      dprintf(reports, "background\n");
  }
}

void child_side(const ChildOptions& options, int in[2], int out[2], int err[2], int reports, int commands) {
  // A new session has no controlling terminal, and only its leader can take one, so this comes
  // before TIOCSCTTY.
  setsid();
  if (options.controlling_terminal >= 0) ioctl(options.controlling_terminal, TIOCSCTTY, 0);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (options.as_job) lead_job(options, in, out, err, reports, commands);
  exec_keyfit(options, in, out, err);
}

}  // namespace

// The monotonic clock does not jump when the system time is set, so deadlines built on it hold.
double seconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int open_test_terminal(TestTerminal& terminal) {
  const int opened = openpty(&terminal.master, &terminal.slave, nullptr, nullptr, nullptr);
  if (opened != 0) return opened;
  fcntl(terminal.master, F_SETFD, FD_CLOEXEC);
  fcntl(terminal.slave, F_SETFD, FD_CLOEXEC);
  const char* name = ttyname(terminal.slave);
  terminal.name = name ? name : "";
  return 0;
}

void close_test_terminal(TestTerminal& terminal) {
  for (int* fd : {&terminal.master, &terminal.slave}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool line_mode_off(int terminal) {
  termios mode{};
  return tcgetattr(terminal, &mode) == 0 && !(mode.c_lflag & ICANON);
}

// The mode is checked before the deadline, so even a timeout of 0 looks once.
bool line_mode_off_within(int terminal, double timeout_seconds) {
  const double deadline = seconds_now() + timeout_seconds;
  while (!line_mode_off(terminal)) {
    if (seconds_now() >= deadline) return false;
    usleep(5000);
  }
  return true;
}

Child start_keyfit(const ChildOptions& options) {
  // Writing to a child that has gone must not end the test.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2], reports[2] = {-1, -1}, commands[2] = {-1, -1};
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  if (options.as_job) {
    make_pipe(reports);
    make_pipe(commands);
  }
  Child child;
  child.pid = fork();
  if (child.pid == 0) child_side(options, in, out, err, reports[1], commands[0]);
  // The parent drops the child's ends; while it held out[1] or err[1], reading would never reach
  // the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (options.as_job) {
    close(reports[1]);
    close(commands[0]);
    child.job_reports = reports[0];
    child.job_commands = commands[1];
    std::string started;
    // The number starts after the 8 characters of "started ", so "started 123" gives 123. If no
    // such line comes within 5 seconds, child.job keeps its default.
    if (read_until(child.job_reports, started, "\n", 5) && started.rfind("started ", 0) == 0)
      child.job = static_cast<pid_t>(std::atoi(started.c_str() + 8));
  }
  child.to_stdin = in[1];
  child.from_stdout = out[0];
  child.from_stderr = err[0];
  if (options.stdin_path) {
    close(child.to_stdin);
    child.to_stdin = -1;
  }
  if (options.stdout_path) {
    close(child.from_stdout);
    child.from_stdout = -1;
  }
  return child;
}

// True once seen ends with want, so text read past want in the same go does not match: "a? b" does
// not end with "? ". Bytes are added to seen, which keeps them on failure too.
bool read_until(int fd, std::string& seen, const std::string& want, double timeout_seconds) {
  const double deadline = seconds_now() + timeout_seconds;
  auto found = [&] {
    return seen.size() >= want.size() && seen.compare(seen.size() - want.size(), want.size(), want) == 0;
  };
  while (!found()) {
    const double left = deadline - seconds_now();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    // The added 1 makes up for rounding down: with 0.4 ms left, poll waits 1 ms and does not spin
    // at 0.
    if (poll(&ready, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) return found();
    seen.append(bytes, static_cast<std::size_t>(n));
  }
  return true;
}

// Compares from the first byte, unlike read_until, and gives up as soon as a byte differs without
// waiting out the time. seen may run on past want.
bool read_through(int fd, std::string& seen, const std::string& want, double timeout_seconds,
                  const std::function<bool()>& output_over) {
  const double deadline = seconds_now() + timeout_seconds;
  auto agrees = [&] {
    const std::size_t common = std::min(seen.size(), want.size());
    return seen.compare(0, common, want, 0, common) == 0;
  };
  // Once no more is coming, what is on its way is read with no wait.
  bool over = false;
  while (seen.size() < want.size() && agrees()) {
    const double left = deadline - seconds_now();
    if (left <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    // With output_over given, waits are cut to 20 ms so that it can be asked in between. Once it
    // says yes, reading goes on without waiting until the pipe is empty.
    const int slice_ms = over ? 0 : output_over ? 20 : static_cast<int>(left * 1000) + 1;
    if (poll(&ready, 1, slice_ms) <= 0) {
      if (over) return false;
      over = output_over && output_over();
      continue;
    }
    char bytes[4096];
    const ssize_t n = read(fd, bytes, sizeof bytes);
    if (n <= 0) break;
    seen.append(bytes, static_cast<std::size_t>(n));
  }
  return seen.size() >= want.size() && agrees();
}

std::string shown(const std::string& text, std::size_t limit) {
  std::string out;
  const std::size_t start = text.size() > limit ? text.size() - limit : 0;
  if (start > 0) {
    out += std::to_string(start);
    out += " bytes before, then: ";
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up are not taken for negative control characters; they are
    // passed on unchanged.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n')
      out += "\\n\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

std::string how_it_differs(const std::string& seen, const std::string& want) {
  // Counts the bytes in common. For "ab\ncd" and "ab\ncx" it ends at 4, and the line starts at 3;
  // with no line end before it, rfind gives npos, and adding 1 wraps to 0.
  std::size_t at = 0;
  while (at < seen.size() && at < want.size() && seen[at] == want[at]) ++at;
  // From the start of the line where they part.
  const std::size_t line = at == 0 ? 0 : seen.rfind('\n', at - 1) + 1;
  std::string text =
      "received " + std::to_string(seen.size()) + " bytes, wanted " + std::to_string(want.size()) + "; ";
  if (at == seen.size() && at < want.size())
    text += "all received agree, and the output stopped before byte " + std::to_string(at);
  else if (at == want.size())
    text += "all wanted were received, and more after them";
  else
    text += "they differ at byte " + std::to_string(at);
  constexpr std::size_t context = 200;
  text += ".\nReceived from that line on:\n" + shown(seen.substr(line, context), context) +
          "\nWanted from that line on:\n" + shown(want.substr(line, context), context);
  return text;
}

char process_state(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = fopen(path, "r");
  if (!file) return '?';
  char state = '?';
  // The name in parentheses may hold spaces; the state follows its end.
  int c;
  while ((c = fgetc(file)) != EOF && c != ')') {
  }
  if (fscanf(file, " %c", &state) != 1) state = '?';
  fclose(file);
  return state;
}

std::string child_state(const Child& child) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later by finish_keyfit. With nothing to report the call
  // succeeds and si_pid stays 0.
  if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0)
    return "gone, already waited for";
  const std::string who = child.job > 0 ? "keyfit's session leader " : "keyfit ";
  if (info.si_pid == 0) {
    if (child.job <= 0) return "keyfit is running (state " + std::string(1, process_state(child.pid)) + ")";
    return "keyfit is in state " + std::string(1, process_state(child.job)) +
           " (S asleep, R running, T stopped), its session leader running";
  }
  const int value = info.si_status;
  switch (info.si_code) {
    case CLD_EXITED:
      return who + "exited with status " + std::to_string(value);
    case CLD_KILLED:
    case CLD_DUMPED:
      return who + "was ended by signal " + std::to_string(value) + " (" + strsignal(value) + ")";
    case CLD_STOPPED:
    case CLD_TRAPPED:
      return who + "is stopped by signal " + std::to_string(value);
    default:
      return who + "changed state (code " + std::to_string(info.si_code) + ")";
  }
}

std::string described(const ProgramRun& run) {
  std::string text = "keyfit ";
  // Tested first, because a run killed for its time also carries a signal.
  if (run.timed_out)
    text += "did not end within its time and was killed";
  else if (run.signal != 0)
    text += "was ended by signal " + std::to_string(run.signal) + " (" + strsignal(run.signal) + ")";
  else
    text += "exited with status " + std::to_string(run.exit_code);
  return text + ".\nIts standard output, " + std::to_string(run.out.size()) + " bytes:\n" + shown(run.out) +
         "\nIts standard error:\n" + shown(run.err);
}

ProgramRun finish_keyfit(Child& child, const std::string& input, double timeout_seconds,
                         std::size_t read_limit) {
  ProgramRun run;
  const double deadline = seconds_now() + timeout_seconds;
  std::size_t written = 0;
  // With nothing to send, the pipe is closed at once, so keyfit reads the end of its input.
  if (child.to_stdin >= 0 && input.empty()) {
    close(child.to_stdin);
    child.to_stdin = -1;
  }
  while (child.to_stdin >= 0 || child.from_stdout >= 0 || child.from_stderr >= 0) {
    const double left = deadline - seconds_now();
    if (left <= 0) {
      run.timed_out = true;
      break;
    }
    // Ends already closed are -1, which poll skips with revents 0, so the array keeps its three
    // places.
    pollfd fds[3] = {
        {child.to_stdin, POLLOUT, 0}, {child.from_stdout, POLLIN, 0}, {child.from_stderr, POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(left * 1000) + 1) <= 0) continue;
    if (fds[0].revents) {
      const ssize_t n = write(child.to_stdin, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write, as when keyfit has gone, ends the sending but not the run: its output is
      // still collected.
      if (n < 0 || written == input.size()) {
        close(child.to_stdin);
        child.to_stdin = -1;
      }
    }
    for (int i = 1; i < 3; ++i) {
      if (!fds[i].revents) continue;
      std::string& text = i == 1 ? run.out : run.err;
      char bytes[65536];
      const ssize_t n = read(fds[i].fd, bytes, sizeof bytes);
      if (n > 0) text.append(bytes, static_cast<std::size_t>(n));
      // The limit applies to standard output only, and 0 means none. It is checked after a read,
      // so the text may exceed it; closing the pipe then makes keyfit's later writes fail.
      if (n <= 0 || (i == 1 && read_limit && text.size() >= read_limit)) {
        close(fds[i].fd);
        (i == 1 ? child.from_stdout : child.from_stderr) = -1;
      }
    }
  }
  for (int* fd :
       {&child.to_stdin, &child.from_stdout, &child.from_stderr, &child.job_reports, &child.job_commands}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  int status = 0;
  rusage usage{};
  // Waits in 1 ms naps so that the deadline still counts for a child that closed its output but
  // has not ended.
  while (wait4(child.pid, &status, WNOHANG, &usage) != child.pid) {
    if (run.timed_out || seconds_now() > deadline) {
      run.timed_out = true;
      // For a job, keyfit and its leader are separate processes, and each is killed by its own
      // number.
      if (child.job > 0) kill(child.job, SIGKILL);
      kill(child.pid, SIGKILL);
      wait4(child.pid, &status, 0, &usage);
      break;
    }
    usleep(1000);
  }
  run.peak_kilobytes = usage.ru_maxrss;
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// The file stays on disk until the caller removes it. mkstemp fills in the name and creates the
// file, which is then opened again by name to be written.
std::string temporary_file(const std::string& contents) {
  char path[] = "/tmp/keyfit-test-XXXXXX";
  const int fd = mkstemp(path);
  if (fd >= 0) close(fd);
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

ProgramRun run_keyfit(const std::string& input, const ChildOptions& options) {
  Child child = start_keyfit(options);
  return finish_keyfit(child, input);
}
