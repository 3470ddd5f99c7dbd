// Packing the key: its teeth as masks, and its distinct tooth rows with the
// bytes and runs of teeth that the search a row offset at a time lays over a
// lock row.
#include "core/key_masks.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "core/bit_rows.h"

// Works in two passes over the key: the first counts the rows that have a tooth and finds the
// outermost tooth columns, the second fills one mask for each such row, with bit 0 at the leftmost
// tooth column. The count is added to, so teeth must come in with a count of 0. False means that
// storage was refused; find_placement_tuned then searches cell by cell.
bool pack_teeth(const Matrix& key, Teeth& teeth) {
  int32_t first_col = key.cols;
  int32_t last_col = -1;
  for (int32_t k = 0; k < key.rows; ++k) {
    const int32_t* row = matrix_row(key, k);
    bool has_tooth = false;
    for (int32_t l = 0; l < key.cols; ++l) {
      if (row[l] != 1) continue;
      has_tooth = true;
      if (l < first_col) first_col = l;
      if (l > last_col) last_col = l;
    }
    teeth.count += has_tooth;
  }
  // A key without teeth is a success with no arrays made, so callers must test the count before
  // they use the masks.
  if (teeth.count == 0) return true;

  teeth.first_col = first_col;
  teeth.width = last_col - first_col + 1;
  teeth.words_per_row = words_for(teeth.width);
  teeth.key_rows = zeroed_storage<int32_t>(teeth.count);
  teeth.masks = zeroed_storage<uint64_t>(teeth.count * teeth.words_per_row);
  teeth.first_word = zeroed_storage<uint32_t>(teeth.count);
  teeth.end_word = zeroed_storage<uint32_t>(teeth.count);
  if (!teeth.key_rows || !teeth.masks || !teeth.first_word || !teeth.end_word) return false;
  std::size_t i = 0;
  for (int32_t k = 0; k < key.rows; ++k) {
    const int32_t* row = matrix_row(key, k);
    uint64_t* mask = &teeth.masks[i * teeth.words_per_row];
    bool has_tooth = false;
    for (int32_t l = first_col; l <= last_col; ++l) {
      if (row[l] != 1) continue;
      has_tooth = true;
      // With teeth from column 3 to column 70 the width is 68, and the tooth in column 70 becomes
      // bit 67: word 1, bit 3.
      mask[(l - first_col) / word_bits] |= uint64_t{1} << ((l - first_col) % word_bits);
    }
    if (!has_tooth) continue;
    teeth.key_rows[i] = k;
    // The row has a tooth, so its mask has a nonzero word and both loops stop without a bounds
    // check.
    uint32_t first = 0, end = static_cast<uint32_t>(teeth.words_per_row);
    while (mask[first] == 0) ++first;
    while (mask[end - 1] == 0) --end;
    teeth.first_word[i] = first;
    teeth.end_word[i] = end;
    ++i;
  }
  return true;
}

namespace {

// Gives false for equal masks, as std::sort requires of its comparison.
bool less_mask(const uint64_t* a, const uint64_t* b, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w)
    if (a[w] != b[w]) return a[w] < b[w];
  return false;
}

}  // namespace

// Sorts the tooth rows by mask so that equal ones lie side by side, then makes one pattern of each
// group. The patterns point into the masks of teeth, which must outlive them.
bool find_patterns(const Teeth& teeth, Patterns& p) {
  assert(teeth.count > 0);
  const std::size_t words = teeth.words_per_row;
  p.members = zeroed_storage<uint32_t>(teeth.count);
  p.member_rows = zeroed_storage<int32_t>(teeth.count);
  if (!p.members || !p.member_rows) return false;
  for (std::size_t i = 0; i < teeth.count; ++i) p.members[i] = static_cast<uint32_t>(i);
  const uint64_t* masks = teeth.masks.get();
  std::sort(p.members.get(), p.members.get() + teeth.count, [&](uint32_t a, uint32_t b) {
    if (less_mask(&masks[a * words], &masks[b * words], words)) return true;
    if (less_mask(&masks[b * words], &masks[a * words], words)) return false;
    // Equal masks stay in key order, so the first member of a group is its topmost row.
    return a < b;
  });
  for (std::size_t i = 0; i < teeth.count; ++i)
    p.count += i == 0 || std::memcmp(&masks[p.members[i] * words], &masks[p.members[i - 1] * words],
                                     words * sizeof(uint64_t)) != 0;
  // Runs are parted by at least one gap, so a width of 5 holds at most 3, at columns 0, 2 and 4.
  const std::size_t max_runs = (static_cast<std::size_t>(teeth.width) + 1) / 2;
  p.list = zeroed_storage<Pattern>(p.count);
  p.reversed = zeroed_storage<uint64_t>(p.count * words);
  p.byte_index = zeroed_storage<uint32_t>(p.count * words * 8);
  p.byte_value = zeroed_storage<uint8_t>(p.count * words * 8);
  p.run_start = zeroed_storage<int32_t>(p.count * max_runs);
  p.run_length = zeroed_storage<int32_t>(p.count * max_runs);
  if (!p.list || !p.reversed || !p.byte_index || !p.byte_value || !p.run_start || !p.run_length) return false;

  for (std::size_t i = 0; i < teeth.count; ++i) p.member_rows[i] = teeth.key_rows[p.members[i]];
  std::size_t g = 0;
  for (std::size_t i = 0; i < teeth.count; ++i) {
    const uint64_t* mask = &masks[p.members[i] * words];
    // The first row always opens a pattern, so g is at least 1 here.
    if (i > 0 && std::memcmp(mask, p.list[g - 1].mask, words * sizeof(uint64_t)) == 0) {
      p.list[g - 1].member_end = i + 1;
      continue;
    }
    Pattern& pattern = p.list[g];
    pattern.mask = mask;
    pattern.first_member = i;
    pattern.member_end = i + 1;
    pattern.first_byte = g * words * 8;
    pattern.first_run = g * max_runs;
    pattern.first_word = teeth.first_word[p.members[i]];
    pattern.end_word = teeth.end_word[p.members[i]];
    pattern.reversed_at = g * words;
    uint64_t* reversed = &p.reversed[pattern.reversed_at];
    int32_t run_begin = -1;
    // Goes one step past the last column, so that a run reaching the edge is closed too.
    for (int32_t l = 0; l <= teeth.width; ++l) {
      const bool tooth = l < teeth.width && (mask[l / word_bits] >> (l % word_bits) & 1);
      if (tooth) {
        const int32_t i_rev = teeth.width - 1 - l;
        reversed[i_rev / word_bits] |= uint64_t{1} << (i_rev % word_bits);
        if (run_begin < 0) run_begin = l;
      } else if (run_begin >= 0) {
        const int32_t length = l - run_begin;
        p.run_start[pattern.first_run + pattern.run_count] = run_begin;
        p.run_length[pattern.first_run + pattern.run_count] = length;
        ++pattern.run_count;
        // A run of 1 tooth counts 1 step, a run of 5 counts 1 + 3 = 4; row_offsets_first weighs
        // this against the byte count.
        pattern.run_steps += 1 + std::bit_width(static_cast<uint32_t>(length - 1));
        run_begin = -1;
      }
    }
    // (The list is zeroed storage: every field is set here.)
    pattern.lone_tooth =
        pattern.run_count == 1 && p.run_length[pattern.first_run] == 1 ? p.run_start[pattern.first_run] : -1;
    pattern.first_reversed = 0;
    pattern.end_reversed = static_cast<uint32_t>(words);
    while (reversed[pattern.first_reversed] == 0) ++pattern.first_reversed;
    while (reversed[pattern.end_reversed - 1] == 0) --pattern.end_reversed;
    for (std::size_t c = 0; c < words * 8; ++c) {
      // Shifting makes byte c hold teeth 8c to 8c + 7 whatever the machine's byte order.
      const uint8_t value = static_cast<uint8_t>(mask[c / 8] >> (c % 8 * 8));
      if (value == 0) continue;
      p.byte_index[pattern.first_byte + pattern.byte_count] = static_cast<uint32_t>(c);
      p.byte_value[pattern.first_byte + pattern.byte_count] = value;
      ++pattern.byte_count;
    }
    ++g;
  }
  // Patterns in the order of their top key rows, so that a lock row meets
  // the row offsets it lies under in turn, not scattered over the ring.
  std::sort(p.list.get(), p.list.get() + p.count, [&](const Pattern& a, const Pattern& b) {
    // Only the list is reordered; each pattern carries its own offsets into the other arrays, so
    // these stay valid.
    return p.members[a.first_member] < p.members[b.first_member];
  });
  return true;
}

// The search from row offset `start` on. Lock row j is packed once, from the
// key's first tooth column on; each open row offset d keeps in a ring the
