// The standard streams on the process's standard handles. Bytes go out exactly
// as the dialogue makes them: WriteFile on the handle, no C runtime text mode, so a
// line ends in "\n" alone in a file or pipe as on any other system.
#include <windows.h>

#include <cerrno>

#include "console/streams.h"
#include "text/output.h"

namespace {

// The largest piece handed to one ReadFile or WriteFile.
constexpr std::size_t largest_piece = std::size_t{1} << 30;

// Typed at the console, Ctrl-Z and Enter at the start of a line end the input.
constexpr char end_of_input_key = 0x1a;

// The forms in which a pipe tells that its other end has gone: for a read,
// the end of the input; for a write, a reader that went away.
bool is_closed_pipe(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return true;
    default:
      return false;
  }
}

bool ends_input(DWORD error) { return is_closed_pipe(error) || error == ERROR_HANDLE_EOF; }

// The failures a read or write can meet, as the errno values the dialogue
// reports.
int error_number(DWORD error) {
  if (is_closed_pipe(error)) return EPIPE;
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    // No handle, or one not open for writing: on other systems, a bad descriptor.
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
      return EBADF;
    default:
      return EIO;
  }
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != FALSE;
}

// One WriteFile to the handle in context.
Written write_some(void* context, const char* data, std::size_t size) {
  const HANDLE handle = *static_cast<const HANDLE*>(context);
  const DWORD piece = static_cast<DWORD>(size < largest_piece ? size : largest_piece);
  DWORD written = 0;
  if (!WriteFile(handle, data, piece, &written, nullptr)) return {0, error_number(GetLastError())};
  return {written, 0};
}

}  // namespace

int write_stream(Stream stream, const char* data, std::size_t size) {
  HANDLE handle = GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return EBADF;
  return write_whole(write_some, &handle, data, size);
}

// A pipe whose writer has gone reports a broken pipe, which ends the input as
// the end of a file does; any other failure is a read error.
// At a console in line mode each read gives one typed line, ending in CR LF,
// and the buffer is far longer than the console lets a line be: so every read
// starts a line, and one that starts with Ctrl-Z is the end of the input.
std::size_t read_standard_input(char* data, std::size_t size, int& error) {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    error = EBADF;
    return 0;
  }
  const DWORD piece = static_cast<DWORD>(size < largest_piece ? size : largest_piece);
  DWORD read = 0;
  if (!ReadFile(handle, data, piece, &read, nullptr)) {
    const DWORD failure = GetLastError();
    if (!ends_input(failure)) error = error_number(failure);
    return 0;
  }
  return read > 0 && data[0] == end_of_input_key && is_console(handle) ? 0 : read;
}

// Large pages on Windows need a privilege that keyfit does not ask for.
void advise_large_pages(void*, std::size_t) {}

// Each buffer is written as it fills, on the dialogue's own thread.
bool give_output_a_writer(Output&) { return false; }

void end_output_writer() {}
