// The closing key wait at a real Windows console, and a dialogue typed there.
// This program must run at a console (under Wine: with a pseudo-terminal as
// standard input, see at_console.py); keyfit.exe runs at the same console,
// and the test writes key records into the console's input as a keyboard
// would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner_windows.h"
#include "transcripts.h"

namespace {

constexpr DWORD line_modes = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;

INPUT_RECORD key(bool down, WORD virtual_key, wchar_t character, DWORD control_keys = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = control_keys;
  return record;
}

INPUT_RECORD mouse_move() {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  record.Event.MouseEvent.dwMousePosition = {3, 2};
  record.Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
  return record;
}

INPUT_RECORD focus(bool gained) {
  INPUT_RECORD record{};
  record.EventType = FOCUS_EVENT;
  record.Event.FocusEvent.bSetFocus = gained;
  return record;
}

// A keyboard typing text: a press and a release for each character, and
// Enter for each line end.
std::vector<INPUT_RECORD> typed(const std::string& text) {
  std::vector<INPUT_RECORD> records;
  for (char c : text) {
    if (c == '\n') c = '\r';
    const WORD virtual_key = c == '\r'   ? VK_RETURN
                             : c == ' '  ? VK_SPACE
                             : c == 0x1a ? 'Z'
                                         : static_cast<WORD>(c);
    const DWORD control_keys = c == 0x1a ? LEFT_CTRL_PRESSED : 0;
    records.push_back(key(true, virtual_key, static_cast<wchar_t>(c), control_keys));
    records.push_back(key(false, virtual_key, static_cast<wchar_t>(c), control_keys));
  }
  return records;
}

struct ConsoleInput {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD mode_before = 0;
};

ConsoleInput open_console_input() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  auto open = [&] {
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, OPEN_EXISTING, 0, nullptr);
  };
  ConsoleInput console;
  console.handle = open();
  // On Windows itself a test run may have no console of its own.
  if (console.handle == INVALID_HANDLE_VALUE && AllocConsole()) console.handle = open();
  if (console.handle != INVALID_HANDLE_VALUE) {
    FlushConsoleInputBuffer(console.handle);
    GetConsoleMode(console.handle, &console.mode_before);
  }
  return console;
}

void write_records(const ConsoleInput& console, const std::vector<INPUT_RECORD>& records) {
  DWORD written = 0;
  ASSERT_TRUE(
      WriteConsoleInputW(console.handle, records.data(), static_cast<DWORD>(records.size()), &written));
  ASSERT_EQ(written, records.size());
}

// The wait has begun once the console's input has left line mode.
bool waiting_within(const ConsoleInput& console, double seconds) {
  const double deadline = seconds_now() + seconds;
  DWORD mode = 0;
  while (seconds_now() < deadline) {
    if (GetConsoleMode(console.handle, &mode) && (mode & line_modes) == 0) return true;
    Sleep(5);
  }
  return false;
}

DWORD pending_records(const ConsoleInput& console) {
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(console.handle, &count);
  return count;
}

// Starts keyfit at this console with a dialogue on a pipe, and lets it run
// up to the key wait.
void start_waiting(const ConsoleInput& console, Child& child, const std::string& name) {
  const Transcript t = read_transcript("one_open_cell_one_tooth");
  ChildOptions options;
  options.share_console = true;
  child = start_keyfit(options);
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(child.to_stdin, t.input.data(), static_cast<DWORD>(t.input.size()), &written, nullptr));
  CloseHandle(child.to_stdin);
  child.to_stdin = nullptr;
  std::string out;
  ASSERT_TRUE(read_until(child.from_stdout, out, t.want, 10))
      << name << ": every result is out before the wait";
  ASSERT_TRUE(waiting_within(console, 5))
      << name << ": no line input, echo or processed input while it waits";
}

TEST(KeyWaitWindows, EndsAtTheFirstKeyPressThatCounts) {
  struct Case {
    const char* name;
    std::vector<INPUT_RECORD> skipped;
    INPUT_RECORD ending;
  };
  const Case cases[] = {
      {"letter after Shift, Ctrl, a release, mouse and focus",
       {key(true, VK_SHIFT, 0), key(false, VK_SHIFT, 0), key(true, VK_CONTROL, 0), key(false, 'X', L'x'),
        mouse_move(), focus(true), key(true, VK_CAPITAL, 0), key(true, VK_LWIN, 0)},
       key(true, 'A', L'a')},
      {"arrow", {key(true, VK_MENU, 0)}, key(true, VK_UP, 0)},
      {"F5", {}, key(true, VK_F5, 0)},
      {"Enter", {}, key(true, VK_RETURN, L'\r')},
      {"Escape", {}, key(true, VK_ESCAPE, 0x1b)},
      {"Ctrl-C", {key(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED)}, key(true, 'C', 0x03, LEFT_CTRL_PRESSED)},
  };
  const ConsoleInput console = open_console_input();
  ASSERT_NE(console.handle, INVALID_HANDLE_VALUE) << "this test runs at a console";
  ASSERT_NE(console.mode_before & ENABLE_LINE_INPUT, 0u);
  for (const Case& c : cases) {
    Child child;
    start_waiting(console, child, c.name);
    if (!c.skipped.empty()) write_records(console, c.skipped);
    ASSERT_TRUE(still_running(child.process, 0.5)) << c.name << ": those records do not end the wait";
    EXPECT_EQ(pending_records(console), 0u) << c.name << ": the wait read them";
    // The record after the key press stays for whoever reads the console next.
    write_records(console, {c.ending, key(true, 'B', L'b')});
    const double pressed = seconds_now();
    const ProgramRun run = finish_keyfit(child, "", 5);
    EXPECT_LT(seconds_now() - pressed, 2.0) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    DWORD mode_after = 0;
    GetConsoleMode(console.handle, &mode_after);
    EXPECT_EQ(mode_after, console.mode_before) << c.name << ": the console's mode is put back";
    EXPECT_EQ(pending_records(console), 1u) << c.name << ": the wait ends exactly at the key press";
    FlushConsoleInputBuffer(console.handle);
  }
  CloseHandle(console.handle);
}

// Whole dialogues typed at the console, each line ending in Enter; then the
// closing key. At the start of a line, Ctrl-Z and Enter end the input.
TEST(KeyWaitWindows, DialogueTypedAtTheConsole) {
  const Transcript dialogues[] = {read_transcript("one_tooth_beside_a_solid_cell"),
                                  read_transcript("ctrl_z_ends_the_input")};
  const ConsoleInput console = open_console_input();
  ASSERT_NE(console.handle, INVALID_HANDLE_VALUE) << "this test runs at a console";
  for (const Transcript& t : dialogues) {
    ChildOptions options;
    options.share_console = true;
    options.stdin_handle = console.handle;
    Child child = start_keyfit(options);
    std::string out;
    ASSERT_TRUE(read_until(child.from_stdout, out, t.want.substr(0, t.want.find('\n') + 1), 10))
        << t.name << ": the first prompt";
    write_records(console, typed(t.input));
    ASSERT_TRUE(read_until(child.from_stdout, out, t.want, 10)) << t.name << ": got\n" << out;
    ASSERT_TRUE(waiting_within(console, 5)) << t.name;
    ASSERT_TRUE(still_running(child.process, 0.5)) << t.name << ": it waits for the key";
    write_records(console, {key(true, 'Q', L'q')});
    const ProgramRun run = finish_keyfit(child, "", 5);
    EXPECT_EQ(run.exit_code, 0) << t.name;
    EXPECT_EQ(run.err, "") << t.name;
    EXPECT_EQ(out + run.out, t.want) << t.name;
    DWORD mode_after = 0;
    GetConsoleMode(console.handle, &mode_after);
    EXPECT_EQ(mode_after, console.mode_before) << t.name;
    FlushConsoleInputBuffer(console.handle);
  }
  CloseHandle(console.handle);
}

}  // namespace
