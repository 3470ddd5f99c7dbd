// The key wait on a Windows console. Everything that changes the console's
// input mode is in this file: save the mode, switch, read records up to one
// key press, restore; a control handler restores the mode when Ctrl-Break or
// the closing of the console ends the program meanwhile.
#include <windows.h>

#include "console/key_record.h"
#include "console/terminal.h"

// Older MinGW-w64 headers lack it. Switched off for the wait, so that arrows
// and function keys come as key records, not as escape sequences.
#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace {

// The one piece of global state: the mode to put back, for the control
// handler, which runs on a thread of its own.
struct SavedMode {
  volatile LONG active = 0;
  HANDLE input = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
};
SavedMode saved;

BOOL WINAPI restore_on_control(DWORD) {
  if (InterlockedCompareExchange(&saved.active, 0, 0)) SetConsoleMode(saved.input, saved.mode);
  return FALSE;  // and the default action ends the program
}

KeyRecord key_record(const INPUT_RECORD& record) {
  KeyRecord key;
  key.event_type = record.EventType;
  if (record.EventType == KEY_EVENT) {
    key.key_down = record.Event.KeyEvent.bKeyDown != FALSE;
    key.virtual_key = record.Event.KeyEvent.wVirtualKeyCode;
    key.character = static_cast<char16_t>(record.Event.KeyEvent.uChar.UnicodeChar);
  }
  return key;
}

// One record at a time, so that nothing after the key press is taken from
// the console; a failed read (the console is gone) ends the wait too.
void read_key_press(HANDLE input) {
  INPUT_RECORD record;
  DWORD count = 0;
  while (ReadConsoleInputW(input, &record, 1, &count))
    if (count == 1 && ends_key_wait(key_record(record))) return;
}

}  // namespace

void wait_for_key() {
  // The console's own input, whatever standard input is.
  const HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  DWORD previous = 0;
  if (!GetConsoleMode(input, &previous)) {
    CloseHandle(input);
    return;
  }

  saved.input = input;
  saved.mode = previous;
  InterlockedExchange(&saved.active, 1);
  SetConsoleCtrlHandler(restore_on_control, TRUE);

  // No line input, no echo, and Ctrl-C arrives as a key.
  const DWORD raw = previous & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                   ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  if (SetConsoleMode(input, raw)) read_key_press(input);
  SetConsoleMode(input, previous);

  InterlockedExchange(&saved.active, 0);
  SetConsoleCtrlHandler(restore_on_control, FALSE);
  CloseHandle(input);
}
