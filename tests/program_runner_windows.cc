// Starting keyfit.exe as a child and talking to it over anonymous pipes.
#include "program_runner_windows.h"

#include <cstdlib>
#include <thread>

namespace {

// Pipes between the two: the child's end inheritable, this process's not.
void make_pipe(HANDLE& child_end, HANDLE& own_end, bool child_reads) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end, write_end;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 1 << 16)) std::abort();
  child_end = child_reads ? read_end : write_end;
  own_end = child_reads ? write_end : read_end;
  // Both ends were made inheritable. If the child inherited this one too, it would hold a write
  // end of its own standard input, and closing to_stdin here would not end that input.
  SetHandleInformation(own_end, HANDLE_FLAG_INHERIT, 0);
}

// The file must already exist, and OPEN_EXISTING does not truncate it: output shorter than the old
// contents leaves their tail in place.
HANDLE open_inheritable(const wchar_t* path, DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                     nullptr);
}

// The null left behind marks the handle as closed, so a second call does nothing and finish_keyfit
// can test whether a pipe is still in use.
void close_handle(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

// Appends what the pipe holds now; false once the writer has gone.
bool read_available(HANDLE pipe, std::string& text) {
  // ReadFile on an empty pipe would block, so peek first and read only what is counted. The peek
  // still succeeds while a departed writer's bytes remain, and fails once they are drained.
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
  while (available > 0) {
    char bytes[65536];
    DWORD got = 0;
    if (!ReadFile(pipe, bytes, available < sizeof bytes ? available : sizeof bytes, &got, nullptr))
      return false;
    text.append(bytes, got);
    available -= got;
  }
  return true;
}

}  // namespace

// keyfit.exe lies beside the test program.
std::wstring keyfit_path() {
  wchar_t path[MAX_PATH];
  const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, size);
  // The + 1 keeps the separator; with none found, npos + 1 wraps to 0 and the bare file name is
  // left.
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"keyfit.exe";
}

double seconds_now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

Child start_keyfit(const ChildOptions& options) {
  Child child;
  HANDLE child_in = nullptr, child_out = nullptr, child_err = nullptr;
  // The first option set wins. Only the pipe case fills child.to_stdin; otherwise it stays null
  // and finish_keyfit writes no input.
  if (options.stdin_handle)
    child_in = options.stdin_handle;
  else if (options.no_stdin)
    child_in = INVALID_HANDLE_VALUE;
  else if (options.stdin_write_only)
    child_in = open_inheritable(L"NUL", GENERIC_WRITE);
  else if (options.stdin_path)
    child_in = open_inheritable(options.stdin_path, GENERIC_READ);
  else
    make_pipe(child_in, child.to_stdin, true);
  if (options.no_stdout)
    child_out = INVALID_HANDLE_VALUE;
  else if (options.stdout_path)
    child_out = open_inheritable(options.stdout_path, GENERIC_WRITE);
  else if (options.stdout_read_only)
    child_out = open_inheritable(L"NUL", GENERIC_READ);
  else
    make_pipe(child_out, child.from_stdout, false);
  make_pipe(child_err, child.from_stderr, false);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = child_err;
  PROCESS_INFORMATION started{};
  std::wstring path = keyfit_path();
  // Quoted so that a path with spaces stays one argument, and held in a string because
  // CreateProcessW may modify the command line it is given.
  std::wstring command_line = L"\"" + path + L"\"";
  const DWORD flags = options.share_console ? 0 : DETACHED_PROCESS;
  if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &started))
    std::abort();
  CloseHandle(started.hThread);
  child.process = started.hProcess;
  // While this process kept a write end of the output pipes open, they would not break when the
  // child ends. The caller's stdin_handle stays open, as it belongs to the caller.
  if (child_in != options.stdin_handle && child_in != INVALID_HANDLE_VALUE) CloseHandle(child_in);
  if (child_out != INVALID_HANDLE_VALUE) CloseHandle(child_out);
  CloseHandle(child_err);
  return child;
}

bool read_until(HANDLE pipe, std::string& seen, const std::string& want, double timeout_seconds) {
  const double deadline = seconds_now() + timeout_seconds;
  // Each read takes all that is waiting, so want must be the last thing written before the child
  // pauses: text after it in the same read hides the match.
  while (!seen.ends_with(want)) {
    if (seconds_now() > deadline || !read_available(pipe, seen)) return seen.ends_with(want);
    Sleep(2);
  }
  return true;
}

bool still_running(HANDLE process, double seconds) {
  return WaitForSingleObject(process, static_cast<DWORD>(seconds * 1000)) == WAIT_TIMEOUT;
}

ProgramRun finish_keyfit(Child& child, const std::string& input, double timeout_seconds,
                         std::size_t read_limit) {
  ProgramRun run;
  const double deadline = seconds_now() + timeout_seconds;
  // The input goes on a thread of its own, so that a child blocked on a full
  // output pipe never stalls the writer, nor the writer the reader.
  std::thread writer([&child, &input] {
    std::size_t written = 0;
    while (child.to_stdin && written < input.size()) {
      DWORD n = 0;
      if (!WriteFile(child.to_stdin, input.data() + written, static_cast<DWORD>(input.size() - written), &n,
                     nullptr))
        break;
      written += n;
    }
    // Closing the pipe is what gives the child its end of input, also after a failed write.
    close_handle(child.to_stdin);
  });
  bool reading = true;
  while (reading) {
    if (seconds_now() > deadline) {
      run.timed_out = true;
      break;
    }
    // Sampled before the reads: a child that ends just after this check gets another round while a
    // pipe is open.
    const bool ended = WaitForSingleObject(child.process, 0) == WAIT_OBJECT_0;
    bool open = false;
    if (child.from_stdout) {
      // The limit is tested after a read, so out can exceed it: with a limit of 10 and 500 bytes
      // waiting, all 500 are kept before the pipe closes.
      if (!read_available(child.from_stdout, run.out) || (read_limit && run.out.size() >= read_limit))
        close_handle(child.from_stdout);
      else
        open = true;
    }
    if (child.from_stderr) {
      if (!read_available(child.from_stderr, run.err))
        close_handle(child.from_stderr);
      else
        open = true;
    }
    // Once the child has ended, what it wrote is all in the pipes.
    if (ended && child.from_stdout) read_available(child.from_stdout, run.out);
    if (ended && child.from_stderr) read_available(child.from_stderr, run.err);
    reading = open && !ended;
    if (reading) Sleep(1);
  }
  if (run.timed_out) TerminateProcess(child.process, 255);
  WaitForSingleObject(child.process, INFINITE);
  // Joined only after the child is gone, because a writer blocked on a full pipe is released when
  // the child's read end closes.
  writer.join();
  DWORD code = 0;
  // A killed run keeps -1, not the 255 given above. A crash code such as 0xC0000005 shows as
  // -1073741819, since long has 32 bits here.
  if (!run.timed_out && GetExitCodeProcess(child.process, &code)) run.exit_code = static_cast<long>(code);
  close_handle(child.from_stdout);
  close_handle(child.from_stderr);
  close_handle(child.process);
  return run;
}

ProgramRun run_keyfit(const std::string& input, const ChildOptions& options) {
  Child child = start_keyfit(options);
  return finish_keyfit(child, input);
}
