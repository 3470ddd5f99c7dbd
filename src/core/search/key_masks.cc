// Packing the key: its distinct tooth rows with the bytes and runs of teeth
// that the search a row offset at a time lays over a lock row (its teeth as
// masks are packed in key_teeth.cc).
#include "core/search/key_masks.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "core/search/bit_rows.h"

namespace {

// Masks in the order of their first word that differs: below 0, 0 when
// they are the same, above 0.
int compare_masks(const uint64_t* a, const uint64_t* b, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w)
    if (a[w] != b[w]) return a[w] < b[w] ? -1 : 1;
  return 0;
}

bool same_mask(const uint64_t* a, const uint64_t* b, std::size_t words) {
  return std::memcmp(a, b, words * sizeof(uint64_t)) == 0;
}

// A key of few distinct rows, however tall, is grouped without a sort: each
// row's mask looked up in a small table of the masks seen so far, and the
// rows laid out group by group in one pass, top to bottom, the groups in
// the order of their first rows (the patterns are put in that order in the
// end whichever way they were grouped).
constexpr std::size_t few_groups = 256;
constexpr std::size_t group_slots = 2 * few_groups;

std::size_t slot_of(const uint64_t* mask, std::size_t words) {
  uint64_t hash = 0;
  for (std::size_t w = 0; w < words; ++w) hash = (hash ^ mask[w]) * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(hash >> 32) % group_slots;
}

// The members grouped as group_members does, into `members`; false when
// the key has more than few_groups distinct rows. Each row's group is kept
// in patterns.member_rows until the rows are laid out.
bool group_few(const Teeth& teeth, uint32_t* members, Patterns& patterns, int64_t& steps) {
  const std::size_t words = teeth.words_per_row;
  const uint64_t* masks = teeth.masks.get();
  uint16_t slot_group[group_slots] = {};  // 1 + the group of a slot, 0 for none
  uint32_t first_row[few_groups], group_start[few_groups];
  std::size_t groups = 0;
  for (std::size_t i = 0; i < teeth.count; ++i) {
    const uint64_t* mask = &masks[i * words];
    std::size_t slot = slot_of(mask, words);
    steps += static_cast<int64_t>(words);
    while (slot_group[slot] != 0 &&
           !same_mask(&masks[first_row[slot_group[slot] - 1] * words], mask, words)) {
      slot = slot + 1 == group_slots ? 0 : slot + 1;
      steps += static_cast<int64_t>(words);
    }
    if (slot_group[slot] == 0) {
      if (groups == few_groups) return false;
      first_row[groups] = static_cast<uint32_t>(i);
      group_start[groups] = 0;
      slot_group[slot] = static_cast<uint16_t>(++groups);
    }
    patterns.member_rows[i] = slot_group[slot] - 1;
    ++group_start[slot_group[slot] - 1];
  }
  uint32_t next = 0;  // each group's count becomes its first place
  for (std::size_t g = 0; g < groups; ++g) {
    const uint32_t count = group_start[g];
    group_start[g] = next;
    next += count;
  }
  for (std::size_t i = 0; i < teeth.count; ++i)
    members[group_start[patterns.member_rows[i]]++] = static_cast<uint32_t>(i);
  steps += 2 * static_cast<int64_t>(teeth.count) + static_cast<int64_t>(groups);
  return true;
}

// The runs of teeth in a mask of `words` words: the teeth with no tooth
// just before them.
std::size_t count_runs(const uint64_t* mask, std::size_t words) {
  std::size_t runs = 0;
  uint64_t carry = 0;
  for (std::size_t w = 0; w < words; ++w) {
    runs += static_cast<std::size_t>(std::popcount(mask[w] & ~(mask[w] << 1 | carry)));
    carry = mask[w] >> (word_bits - 1);
  }
  return runs;
}

// The nonzero bytes of a mask of `words` words: each byte's bits folded
// into its lowest, and the eight added up by one multiply into the top byte.
std::size_t count_bytes(const uint64_t* mask, std::size_t words) {
  constexpr uint64_t lowest_bits = 0x0101010101010101;
  std::size_t bytes = 0;
  for (std::size_t w = 0; w < words; ++w) {
    uint64_t folded = mask[w] | mask[w] >> 4;
    folded |= folded >> 2;
    folded |= folded >> 1;
    bytes += static_cast<std::size_t>((folded & lowest_bits) * lowest_bits >> 56);
  }
  return bytes;
}

// What grouping the tooth rows holds, a tooth row: its index while the
// patterns are found, its key row, and its run of equal rows.
constexpr int64_t member_bytes = 3 * sizeof(uint32_t) + sizeof(int32_t);

// The bytes and runs of teeth of all patterns, which their storage is made
// for.
struct PatternSizes {
  std::size_t bytes = 0, runs = 0;
};

// The tooth rows grouped by mask into `members`, top to bottom within a
// group, their key rows, the number of groups, and the bytes and runs of
// teeth of their masks; false when the storage cannot be had.
bool group_members(const Teeth& teeth, Storage<uint32_t>& members, Patterns& patterns, PatternSizes& sizes) {
  const std::size_t words = teeth.words_per_row;
  members = zeroed_storage<uint32_t>(teeth.count);
  patterns.member_rows = zeroed_storage<int32_t>(teeth.count);
  patterns.row_run_length = zeroed_storage<uint32_t>(teeth.count);
  patterns.row_run_stride = zeroed_storage<uint32_t>(teeth.count);
  if (!members || !patterns.member_rows || !patterns.row_run_length || !patterns.row_run_stride) return false;
  patterns.storage = static_cast<int64_t>(teeth.count) * member_bytes;
  const uint64_t* masks = teeth.masks.get();
  int64_t comparisons = 0;
  if (!group_few(teeth, members.get(), patterns, patterns.steps)) {
    for (std::size_t i = 0; i < teeth.count; ++i) members[i] = static_cast<uint32_t>(i);
    std::sort(members.get(), members.get() + teeth.count, [&](uint32_t a, uint32_t b) {
      ++comparisons;
      const int order = compare_masks(&masks[a * words], &masks[b * words], words);
      return order != 0 ? order < 0 : a < b;
    });
  }
  for (std::size_t i = 0; i < teeth.count; ++i) {
    const uint64_t* mask = &masks[members[i] * words];
    patterns.member_rows[i] = teeth.key_rows[members[i]];
    if (i > 0 && same_mask(mask, &masks[members[i - 1] * words], words)) continue;
    ++patterns.count;
    sizes.bytes += count_bytes(mask, words);
    sizes.runs += count_runs(mask, words);
  }
  // Each comparison reads the two masks once at most; each first member's
  // mask is read twice more.
  patterns.steps += (2 * comparisons + 2 * static_cast<int64_t>(teeth.count)) * static_cast<int64_t>(words) +
                    2 * static_cast<int64_t>(patterns.count * words);
  return true;
}

// What the patterns take past their members, without their run tables.
int64_t pattern_bytes(std::size_t count, std::size_t words, std::size_t bytes) {
  return static_cast<int64_t>(count * (sizeof(Pattern) + words * sizeof(uint64_t)) +
                              bytes * (sizeof(uint32_t) + sizeof(uint8_t)));
}

bool make_pattern_storage(const Teeth& teeth, Patterns& patterns, std::size_t bytes) {
  patterns.list = zeroed_storage<Pattern>(patterns.count);
  patterns.reversed = zeroed_storage<uint64_t>(patterns.count * teeth.words_per_row);
  patterns.byte_index = zeroed_storage<uint32_t>(bytes);
  patterns.byte_value = zeroed_storage<uint8_t>(bytes);
  patterns.storage += pattern_bytes(patterns.count, teeth.words_per_row, bytes);
  return patterns.list && patterns.reversed && patterns.byte_index && patterns.byte_value;
}

// The run tables, for `runs` runs in all, where they fit what is left of
// the storage budget; the search goes on without them when they cannot be
// had.
void make_run_tables(Patterns& patterns, std::size_t runs, int64_t storage_left) {
  const int64_t bytes = static_cast<int64_t>(runs * 2 * sizeof(int32_t));
  // A pattern's first run is 32 bits.
  if (runs == 0 || runs > UINT32_MAX || bytes > storage_left - patterns.storage) return;
  patterns.run_start = zeroed_storage<int32_t>(runs);
  patterns.run_length = zeroed_storage<int32_t>(runs);
  if (!patterns.run_start || !patterns.run_length) {
    patterns.run_start = nullptr;
    patterns.run_length = nullptr;
    return;
  }
  patterns.storage += bytes;
}

// The bits of a word in the other order: bit i becomes bit 63 - i.
uint64_t reverse_bits(uint64_t x) {
  x = (x >> 1 & 0x5555555555555555) | (x & 0x5555555555555555) << 1;
  x = (x >> 2 & 0x3333333333333333) | (x & 0x3333333333333333) << 2;
  x = (x >> 4 & 0x0F0F0F0F0F0F0F0F) | (x & 0x0F0F0F0F0F0F0F0F) << 4;
  x = (x >> 8 & 0x00FF00FF00FF00FF) | (x & 0x00FF00FF00FF00FF) << 8;
  x = (x >> 16 & 0x0000FFFF0000FFFF) | (x & 0x0000FFFF0000FFFF) << 16;
  return x >> 32 | x << 32;
}

// The pattern's reversed mask (bit i = tooth width - 1 - i) and its runs of
// teeth, with the shifts that dilate by them, both a word at a time.
void find_runs_and_reversed(const Teeth& teeth, Patterns& patterns, Pattern& pattern) {
  const std::size_t words = teeth.words_per_row;
  uint64_t* reversed = &patterns.reversed[pattern.reversed_at];
  // Column l of the mask lies at bit words * 64 - 1 - l of the words taken
  // backwards and reversed; moved down to bit width - 1 - l.
  const int shift = static_cast<int>(static_cast<int64_t>(words) * word_bits - teeth.width);
  for (std::size_t w = 0; w < words; ++w) {
    const uint64_t low = reverse_bits(pattern.mask[words - 1 - w]);
    const uint64_t high = w + 1 < words ? reverse_bits(pattern.mask[words - 2 - w]) : 0;
    reversed[w] = shift == 0 ? low : funnel_shift(low, high, shift);
  }
  // Each word's columns where a run of teeth begins or ends (the first
  // column past it), which alternate along the mask: begin, end, begin...
  // Counted in locals: the run tables' stores could alias the pattern's.
  int32_t* const starts = patterns.run_start ? &patterns.run_start[pattern.first_run] : nullptr;
  int32_t* const lengths = patterns.run_length ? &patterns.run_length[pattern.first_run] : nullptr;
  int32_t begin = 0, first_start = -1, first_length = 0;
  uint32_t runs = 0, run_steps = 0;
  bool in_run = false;
  uint64_t carry = 0;
  auto end_run = [&](int32_t end) {
    const int32_t length = end - begin;
    if (starts) {
      starts[runs] = begin;
      lengths[runs] = length;
    }
    if (runs == 0) {
      first_start = begin;
      first_length = length;
    }
    ++runs;
    run_steps += 1 + static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(length - 1)));
  };
  for (std::size_t w = 0; w < words; ++w) {
    const uint64_t mask = pattern.mask[w], before = mask << 1 | carry;
    uint64_t edges = (mask & ~before) | (~mask & before);
    carry = mask >> (word_bits - 1);
    for (; edges != 0; edges &= edges - 1) {
      const int32_t column =
          static_cast<int32_t>(static_cast<int64_t>(w) * word_bits + std::countr_zero(edges));
      if (in_run)
        end_run(column);
      else
        begin = column;
      in_run = !in_run;
    }
  }
  if (in_run) end_run(teeth.width);  // a run up to the last column of a whole last word
  pattern.run_count = runs;
  pattern.run_steps = run_steps;
  pattern.lone_tooth = pattern.run_count == 1 && first_length == 1 ? first_start : -1;
  pattern.first_reversed = 0;
  pattern.end_reversed = static_cast<uint32_t>(words);
  while (reversed[pattern.first_reversed] == 0) ++pattern.first_reversed;
  while (reversed[pattern.end_reversed - 1] == 0) --pattern.end_reversed;
}

// The pattern's nonzero bytes, for the table of a lock row's dilations.
void find_bytes(const Teeth& teeth, Patterns& patterns, Pattern& pattern) {
  for (std::size_t c = 0; c < teeth.words_per_row * 8; ++c) {
    const uint8_t value = static_cast<uint8_t>(pattern.mask[c / 8] >> (c % 8 * 8));
    if (value == 0) continue;
    patterns.byte_index[pattern.first_byte + pattern.byte_count] = static_cast<uint32_t>(c);
    patterns.byte_value[pattern.first_byte + pattern.byte_count] = value;
    ++pattern.byte_count;
  }
}

// Pattern `index`, whose first member is member `first`. (The list is
// zeroed storage: every field is set here, in find_patterns or in
// find_runs_and_reversed and find_bytes.)
void describe_pattern(const Teeth& teeth, Patterns& patterns, uint32_t row, std::size_t index,
                      std::size_t first) {
  const std::size_t words = teeth.words_per_row;
  Pattern& pattern = patterns.list[index];
  pattern.mask = &teeth.masks[row * words];
  pattern.first_member = static_cast<uint32_t>(first);
  pattern.member_end = static_cast<uint32_t>(first + 1);
  pattern.first_word = teeth.first_word[row];
  pattern.end_word = teeth.end_word[row];
  pattern.reversed_at = static_cast<uint32_t>(index * words);
}

// The runs of equal rows within each pattern's members, which are its key
// rows top to bottom: a run goes on while the distance between one and the
// next stays the same. A run of two is cut to one when the next distance
// differs, so that its second row may start a longer run.
void find_row_runs(Patterns& patterns) {
  const int32_t* rows = patterns.member_rows.get();
  for (std::size_t index = 0; index < patterns.count; ++index) {
    const Pattern& pattern = patterns.list[index];
    std::size_t first = pattern.first_member;
    while (first < pattern.member_end) {
      std::size_t last = first;
      const int32_t stride = first + 1 < pattern.member_end ? rows[first + 1] - rows[first] : 1;
      while (last + 1 < pattern.member_end && rows[last + 1] - rows[last] == stride) ++last;
      if (last == first + 1 && last + 1 < pattern.member_end) last = first;
      patterns.row_run_length[first] = static_cast<uint32_t>(last - first + 1);
      patterns.row_run_stride[first] = last == first ? 1 : static_cast<uint32_t>(stride);
      first = last + 1;
    }
  }
}

}  // namespace

PatternsFound find_patterns(const Teeth& teeth, Patterns& patterns, int64_t storage_left) {
  assert(teeth.count > 0);
  const std::size_t words = teeth.words_per_row;
  // Every byte of the masks, and so every tooth row and word, is counted in
  // 32 bits.
  if (teeth.count > UINT32_MAX / 8 / words) return PatternsFound::refused;
  if (static_cast<int64_t>(teeth.count) * member_bytes > storage_left) return PatternsFound::past_budget;
  Storage<uint32_t> members;
  PatternSizes sizes;
  if (!group_members(teeth, members, patterns, sizes)) return PatternsFound::refused;
  if (patterns.storage + pattern_bytes(patterns.count, words, sizes.bytes) > storage_left) {
    const int64_t steps = patterns.steps;
    patterns = Patterns{};
    patterns.steps = steps;
    return PatternsFound::past_budget;
  }
  if (!make_pattern_storage(teeth, patterns, sizes.bytes)) return PatternsFound::refused;
  std::size_t made = 0;
  for (std::size_t i = 0; i < teeth.count; ++i) {
    if (i > 0 && same_mask(&teeth.masks[members[i] * words], patterns.list[made - 1].mask, words))
      patterns.list[made - 1].member_end = static_cast<uint32_t>(i + 1);
    else
      describe_pattern(teeth, patterns, members[i], made++, i);
  }
  make_run_tables(patterns, sizes.runs, storage_left);
  // Each pattern's bytes and runs from where those before it end.
  std::size_t bytes = 0, runs = 0;
  for (std::size_t index = 0; index < patterns.count; ++index) {
    Pattern& pattern = patterns.list[index];
    pattern.first_byte = static_cast<uint32_t>(bytes);
    pattern.first_run = static_cast<uint32_t>(runs);
    find_runs_and_reversed(teeth, patterns, pattern);
    find_bytes(teeth, patterns, pattern);
    bytes += pattern.byte_count;
    runs += pattern.run_count;
  }
  // Each pattern's columns walked, its bytes looked at.
  patterns.steps +=
      static_cast<int64_t>(patterns.count) * (teeth.width + 1 + 10 * static_cast<int64_t>(words));
  find_row_runs(patterns);
  // Patterns in the order of their top key rows, so that a lock row meets
  // the row offsets it lies under in turn, not scattered over the ring.
  int64_t comparisons = 0;
  std::sort(patterns.list.get(), patterns.list.get() + patterns.count,
            [&](const Pattern& a, const Pattern& b) {
              ++comparisons;
              return members[a.first_member] < members[b.first_member];
            });
  patterns.steps += static_cast<int64_t>(teeth.count * (2 + words)) + comparisons;
  // The tooth rows' indices are not needed past here.
  members = nullptr;
  patterns.storage -= static_cast<int64_t>(teeth.count * sizeof(uint32_t));
  return PatternsFound::made;
}
