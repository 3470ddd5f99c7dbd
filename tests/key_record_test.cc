// Which console input records end the key wait on a Windows console: the
// rule is plain code, so it is checked on every platform.
#include "console/key_record.h"

#include <gtest/gtest.h>

namespace {

// Fills the record by position, so the arguments must stay in KeyRecord's field order: event type,
// down flag, virtual key, character.
KeyRecord key(bool down, uint16_t virtual_key, char16_t character) {
  return {record_kind::key, down, virtual_key, character};
}

// Sets the event type alone and leaves the other fields as a default KeyRecord has them, so a case
// built here says nothing about records whose key fields are filled in.
KeyRecord other(uint16_t event_type) {
  KeyRecord record;
  record.event_type = event_type;
  return record;
}

TEST(KeyRecord, WhichRecordsEndTheKeyWait) {
  struct Case {
    const char* name;
    KeyRecord record;
    bool want;
  };
  using namespace virtual_key;
  const Case cases[] = {
      {"letter down", key(true, 'A', u'a'), true},
      {"letter up", key(false, 'A', u'a'), false},
      {"Shift down", key(true, shift, 0), false},
      {"left Shift down", key(true, left_shift, 0), false},
      {"Ctrl down", key(true, control, 0), false},
      {"Alt down", key(true, alt, 0), false},
      {"right Alt down", key(true, right_alt, 0), false},
      {"Windows key down", key(true, left_windows, 0), false},
      {"right Windows key down", key(true, right_windows, 0), false},
      {"Caps Lock down", key(true, caps_lock, 0), false},
      {"Num Lock down", key(true, num_lock, 0), false},
      {"Scroll Lock down", key(true, scroll_lock, 0), false},
      {"input method key down", key(true, kana, 0), false},
      {"no key and no character", key(true, 0, 0), false},
      {"arrow down", key(true, left, 0), true},
      {"arrow up", key(false, up, 0), false},
      {"F1", key(true, f1, 0), true},
      {"F5", key(true, f5, 0), true},
      {"F24", key(true, f24, 0), true},
      {"Home", key(true, home, 0), true},
      {"End", key(true, end, 0), true},
      {"Page Up", key(true, page_up, 0), true},
      {"Page Down", key(true, page_down, 0), true},
      {"Insert", key(true, insert, 0), true},
      {"Delete", key(true, del, 0), true},
      {"menu key", key(true, applications, 0), true},
      {"Enter", key(true, enter, u'\r'), true},
      {"Escape", key(true, escape, 0x1b), true},
      {"Ctrl-C as a character", key(true, 'C', 0x03), true},
      {"Ctrl with a digit, no character", key(true, '2', 0), true},
      {"character typed with no key", key(true, 0, u'\u0439'), true},
      {"mouse event", other(record_kind::mouse), false},
      {"focus event", other(record_kind::focus), false},
      {"window size event", other(record_kind::window_size), false},
      {"menu event", other(record_kind::menu), false},
  };
  // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the name tells which
  // row failed.
  for (const Case& c : cases) EXPECT_EQ(ends_key_wait(c.record), c.want) << c.name;
}

// A record of another kind ends nothing, whatever its key fields were left
// holding.
TEST(KeyRecord, OnlyKeyEventsCount) {
  for (uint16_t event_type :
       {record_kind::mouse, record_kind::window_size, record_kind::menu, record_kind::focus}) {
    // These are the field values of the "letter down" row, which does end the wait, so only the
    // event type can make the answer false.
    const KeyRecord record{event_type, true, 'A', u'a'};
    EXPECT_FALSE(ends_key_wait(record)) << "event type " << event_type;
  }
}

}  // namespace
