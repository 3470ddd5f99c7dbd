// The rule for the records that end the key wait on a Windows console.
#include "console/key_record.h"

namespace {

// Keys that give no character of their own and only change the meaning of
// other keys, or switch the input method; 0 is no key at all.
bool only_changes_other_keys(uint16_t key) {
  using namespace virtual_key;
  return key == 0 || key == shift || key == control || key == alt || key == caps_lock ||
         (key >= kana && key <= ime_off) || (key >= convert && key <= mode_change) || key == left_windows ||
         key == right_windows || key == num_lock || key == scroll_lock ||
         (key >= left_shift && key <= right_alt) || key == process_key;
}

}  // namespace

bool ends_key_wait(const KeyRecord& record) {
  if (record.event_type != record_kind::key || !record.key_down) return false;
  return record.character != 0 || !only_changes_other_keys(record.virtual_key);
}
