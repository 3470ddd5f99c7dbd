// Which console input records end the closing key wait on a Windows console.
// Kept apart from the console API so that the rule is tested on every
// platform; terminal_windows.cc fills a KeyRecord from each INPUT_RECORD.
#pragma once

#include <cstdint>

// The parts of a console input record that decide, with the console's own
// numbers for the record kinds and the virtual keys.
struct KeyRecord {
  uint16_t event_type = 0;
  bool key_down = false;
  uint16_t virtual_key = 0;
  char16_t character = 0;  // 0 when the key gives none
};

namespace record_kind {
constexpr uint16_t key = 0x0001;
constexpr uint16_t mouse = 0x0002;
constexpr uint16_t window_size = 0x0004;
constexpr uint16_t menu = 0x0008;
constexpr uint16_t focus = 0x0010;
}  // namespace record_kind

namespace virtual_key {
constexpr uint16_t enter = 0x0d;
constexpr uint16_t shift = 0x10;
constexpr uint16_t control = 0x11;
constexpr uint16_t alt = 0x12;
constexpr uint16_t caps_lock = 0x14;
constexpr uint16_t kana = 0x15;  // the input method keys run from here
constexpr uint16_t ime_off = 0x1a;
constexpr uint16_t escape = 0x1b;
constexpr uint16_t convert = 0x1c;  // and from here
constexpr uint16_t mode_change = 0x1f;
constexpr uint16_t page_up = 0x21;
constexpr uint16_t page_down = 0x22;
constexpr uint16_t end = 0x23;
constexpr uint16_t home = 0x24;
constexpr uint16_t left = 0x25;
constexpr uint16_t up = 0x26;
constexpr uint16_t right = 0x27;
constexpr uint16_t down = 0x28;
constexpr uint16_t insert = 0x2d;
constexpr uint16_t del = 0x2e;
constexpr uint16_t left_windows = 0x5b;
constexpr uint16_t right_windows = 0x5c;
constexpr uint16_t applications = 0x5d;
constexpr uint16_t f1 = 0x70;
constexpr uint16_t f5 = 0x74;
constexpr uint16_t f24 = 0x87;
constexpr uint16_t num_lock = 0x90;
constexpr uint16_t scroll_lock = 0x91;
constexpr uint16_t left_shift = 0xa0;  // the left and right Shift, Ctrl and Alt
constexpr uint16_t right_alt = 0xa5;
constexpr uint16_t process_key = 0xe5;
}  // namespace virtual_key

// True for a key press that gives a character or is a key of its own
// (arrows, function keys, Home, End, Escape, ...). False for key releases,
// for records that are no key event (mouse, focus, window size, menu), and
// for presses of keys that only change others: Shift, Ctrl, Alt, the Windows
// keys, Caps Lock, Num Lock, Scroll Lock and the input method keys.
bool ends_key_wait(const KeyRecord& record);
