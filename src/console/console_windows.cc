// The standard streams on the process's standard handles. Bytes go out exactly
// as the dialogue makes them: WriteFile on the handle, no C runtime text mode, so a
// line ends in "\n" alone in a file or pipe as on any other system.
#include <windows.h>

#include <cerrno>

#include "console/streams.h"

namespace {

// The largest piece handed to one ReadFile or WriteFile.
constexpr std::size_t largest_piece = std::size_t{1} << 30;

// Typed at the console, Ctrl-Z and Enter at the start of a line end the input.
constexpr char end_of_input_key = 0x1a;

// The failures a write can meet, as the errno values the dialogue reports.
int error_number(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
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

}  // namespace

int write_stream(Stream stream, const char* data, std::size_t size) {
  const HANDLE handle = GetStdHandle(stream == Stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return EBADF;
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(size < largest_piece ? size : largest_piece);
    DWORD written = 0;
    if (!WriteFile(handle, data, piece, &written, nullptr)) return error_number(GetLastError());
    if (written == 0) return EIO;
    data += written;
    size -= written;
  }
  return 0;
}

// A pipe whose writer has gone reports a broken pipe, which ends the input.
// At a console in line mode each read gives one typed line, ending in CR LF,
// and the buffer is far longer than the console lets a line be: so every read
// starts a line, and one that starts with Ctrl-Z is the end of the input.
std::size_t read_standard_input(char* data, std::size_t size) {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  const DWORD piece = static_cast<DWORD>(size < largest_piece ? size : largest_piece);
  DWORD read = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !ReadFile(handle, data, piece, &read, nullptr))
    return 0;
  return read > 0 && data[0] == end_of_input_key && is_console(handle) ? 0 : read;
}
