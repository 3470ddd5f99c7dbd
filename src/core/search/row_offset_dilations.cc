// The dilations of a lock row by a pattern of teeth, for the search a row
// offset at a time: by the byte table, by doubling runs of teeth, by a shifted
// OR for each solid cell, or by testing the few open placements one by one.
//
// Performance-critical: benchmark before changing, with the commands at the
// top of search.cc.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/search/bit_rows.h"
#include "core/search/row_search.h"
#include "core/search/search_cost.h"

namespace {

// The table of a lock row's dilations. This is the method of the Four
// Russians (a table of every answer for a few bits, looked up by those
// bits), except that:
// - entry `bits`, for each 8-bit pattern of teeth, is the whole lock row
//   dilated by it, and a pattern's byte c, which lies 8c columns on, is read from the
//   entry's byte c on: a shift by whole bytes is an address, not a shift;
// - so that byte c on is the row shifted by 8c bits on every machine, entries
//   are kept in little-endian byte order (the identity on little-endian
//   machines) and turned back on load;
// - only the entries that the key's bytes of teeth can ask for have a place,
//   so a key of few teeth to a byte needs few of them; each is made from two
//   made before it, all at a lock row's first dilation by the table when
//   every pattern byte's place is kept (else each when first asked for);
// - a dilation reads each byte's entry from its place, with no pointer to
//   find: the reads of a byte cost its words and one more.
// Example: a pattern of teeth at columns 1 and 9 has byte 0 = 0b10 and
// byte 1 = 0b10; its dilation is entry 0b10 read from byte 0 on, ORed with
// the same entry read from byte 1 on: the row shifted by 1 and by 9.
uint64_t* entry_at(RowSearch& search, int bits) {
  return &search.table[search.entry_slot[bits] * static_cast<std::size_t>(search.row_words)];
}

const uint64_t* table_entry(RowSearch& search, int bits);

// Entry `bits`, not yet made for this lock row, made.
[[gnu::noinline]] const uint64_t* make_table_entry(RowSearch& search, int bits) {
  const int64_t n = search.row_words;
  uint64_t* entry = entry_at(search, bits);
  search.entry_version[static_cast<std::size_t>(bits)] = search.row_version;
  search.work += n;
  search.steps += n;
  if ((bits & (bits - 1)) == 0) {
    const int b = std::countr_zero(static_cast<unsigned>(bits));
    for (int64_t w = 0; w < n; ++w)
      entry[w] = little_endian(bits_at(search.solid.get(), n, w * word_bits + b));
  } else {
    // An OR of two rows is the same in either byte order.
    const uint64_t* rest = table_entry(search, bits & (bits - 1));
    const uint64_t* lowest = table_entry(search, bits & -bits);
    for (int64_t w = 0; w < n; ++w) entry[w] = rest[w] | lowest[w];
  }
  return entry;
}

inline const uint64_t* table_entry(RowSearch& search, int bits) {
  if (search.entry_version[static_cast<std::size_t>(bits)] == search.row_version)
    return entry_at(search, bits);
  return make_table_entry(search, bits);
}

// A solid cell at column c clashes at offset c - t for each tooth t: the
// reversed row of teeth laid down ending at c. Example: teeth at 0 and 2 of a
// width of 3, reversed bits 2 and 0; a solid cell at 5 lays them from
// 5 - 2 = 3 on, setting offsets 3 and 5.
void dilate_by_solid_cells(RowSearch& search, const Pattern& pattern, uint64_t* into) {
  const uint64_t* reversed = &search.patterns->reversed[pattern.reversed_at] + pattern.first_reversed;
  const int64_t words = pattern.end_reversed - pattern.first_reversed;
  const int64_t offset = int64_t{pattern.first_reversed} * word_bits - (search.teeth->width - 1);
  // Each shifted OR writes at most one word more than the reversed row has;
  // unlisted, the cells are found in the row's words.
  search.work += search.solid_count * (words + 2 + call_cost) + (search.solid_listed ? 0 : search.row_words);
  search.steps += search.solid_count * std::min(search.span_words, words + 1) +
                  (search.solid_listed ? 0 : search.row_words);
  if (search.solid_listed) {
    for (int64_t i = 0; i < search.solid_count; ++i)
      or_shifted(into, search.span_words, reversed, words, search.solid_cells[i] + offset);
    return;
  }
  for (int64_t w = 0; w < search.row_words; ++w)
    for (uint64_t bits = search.solid[w]; bits != 0; bits &= bits - 1)
      or_shifted(into, search.span_words, reversed, words, w * word_bits + std::countr_zero(bits) + offset);
}

// ORs into `into` the words from `at` on of each of `count` table bytes,
// `words` (1 to 4) of them at a time, kept in registers over all the bytes.
template <int words>
void or_table_bytes(const uint8_t* table, const std::size_t* places, std::size_t count, std::size_t at,
                    uint64_t* into) {
  uint64_t a = 0, b = 0, c = 0, d = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* from = table + places[i] + at;
    a |= load_little_endian(from);
    if constexpr (words > 1) b |= load_little_endian(from + 8);
    if constexpr (words > 2) c |= load_little_endian(from + 16);
    if constexpr (words > 3) d |= load_little_endian(from + 24);
  }
  into[0] |= a;
  if constexpr (words > 1) into[1] |= b;
  if constexpr (words > 2) into[2] |= c;
  if constexpr (words > 3) into[3] |= d;
}

// The pattern's bytes of teeth read from the table, each from its byte on.
// With every byte placed beforehand, the lock row's entries are all made at
// its first dilation by the table (within the table's share that the
// choice counts); else each is made when first asked for.
void dilate_by_table(RowSearch& search, const Pattern& pattern, uint64_t* into) {
  const Patterns& patterns = *search.patterns;
  const std::size_t count = pattern.byte_count;
  const std::size_t* places = &search.byte_places[pattern.first_byte];
  if (search.every_byte_placed) {
    if (search.entries_version != search.row_version)
      for (std::size_t e = 0; e < search.placed_count; ++e) table_entry(search, search.placed_entries[e]);
  } else {
    std::size_t* own = search.byte_places.get();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t b = pattern.first_byte + i;
      own[i] = static_cast<std::size_t>(
                   reinterpret_cast<const uint8_t*>(table_entry(search, patterns.byte_value[b])) -
                   reinterpret_cast<const uint8_t*>(search.table.get())) +
               patterns.byte_index[b];
    }
    places = own;
  }
  search.entries_version = search.row_version;
  search.work += static_cast<int64_t>(count) * (search.span_words + 1);
  search.steps += static_cast<int64_t>(count) * (search.span_words + 1);
  const uint8_t* table = reinterpret_cast<const uint8_t*>(search.table.get());
  int64_t w = 0;
  for (; w + 4 <= search.span_words; w += 4)
    or_table_bytes<4>(table, places, count, static_cast<std::size_t>(w) * sizeof(uint64_t), into + w);
  const std::size_t at = static_cast<std::size_t>(w) * sizeof(uint64_t);
  switch (search.span_words - w) {
    case 3:
      or_table_bytes<3>(table, places, count, at, into + w);
      break;
    case 2:
      or_table_bytes<2>(table, places, count, at, into + w);
      break;
    case 1:
      or_table_bytes<1>(table, places, count, at, into + w);
      break;
    default:
      break;
  }
}

// Doubling, between two buffers, as in raising to a power by squaring: a run
// of length 2m is one of length m and its copy m on. Example, a run of 5:
// lengths 1, 2, 4, then 5, in three shifted ORs, not four.
void dilate_by_runs(RowSearch& search, const Pattern& pattern, uint64_t* into) {
  const Patterns& patterns = *search.patterns;
  uint64_t* run = search.runs.get();
  const int64_t n = search.row_words;
  // A run of one is one OR of span words; a longer one a copy of the row,
  // then for each doubling a copy and a shifted OR, then the OR.
  int64_t doublings = 0, long_runs = 0;
  for (std::size_t i = pattern.first_run; i < pattern.first_run + pattern.run_count; ++i) {
    const int64_t length = patterns.run_length[i];
    if (length == 1) {
      or_from_row(into, search.span_words, search.solid.get(), patterns.run_start[i]);
      continue;
    }
    ++long_runs;
    uint64_t* spare = search.spare_run.get();
    std::copy(search.solid.get(), search.solid.get() + n, run);
    int64_t covered = 1;
    while (covered < length) {
      const int64_t step = std::min(covered, length - covered);
      std::copy(run, run + n, spare);
      or_shifted(spare, n, run, n, -step);
      std::swap(run, spare);
      covered += step;
      ++doublings;
    }
    or_from_row(into, search.span_words, run, patterns.run_start[i]);
  }
  const int64_t runs = static_cast<int64_t>(pattern.run_count);
  search.work += runs * (search.span_words + n + call_cost) + doublings * (2 * n + call_cost);
  search.steps += runs * search.span_words + long_runs * n + doublings * 2 * n;
}

}  // namespace

// ORs the lock row dilated by the pattern into `into`: bit r set when some
// tooth of the pattern at column offset r lies over a solid cell. The byte
// table, when it cannot be had, gives way to the runs of teeth; the runs,
// when their tables cannot be had, to the byte table, and both to the solid
// cells.
void dilate(RowSearch& search, const Pattern& pattern, RowMethod method, uint64_t* into) {
  if (method == RowMethod::each_solid_cell)
    dilate_by_solid_cells(search, pattern, into);
  else if (method == RowMethod::byte_table && search.table)
    dilate_by_table(search, pattern, into);
  else if (search.patterns->run_start)
    dilate_by_runs(search, pattern, into);
  else if (search.table)
    dilate_by_table(search, pattern, into);
  else
    dilate_by_solid_cells(search, pattern, into);
}

// Tests the pattern at each column offset still open of the live row
// offsets, one by one: a row offset's tests once counted, and not when they
// would pass the limit.
void test_open_placements(RowSearch& search, const Pattern& pattern, std::size_t live) {
  const int64_t test_words = int64_t{pattern.end_word} - pattern.first_word;
  for (std::size_t i = 0; i < live; ++i) {
    uint64_t* clash = clash_row(search, search.live_slots[i]);
    int64_t open = 0;
    for (int64_t w = 0; w < search.span_words; ++w) open += std::popcount(~clash[w]);
    search.work += search.span_words;
    search.steps += search.span_words;
    if (stops_before(search, open * (test_words + test_cost) + search.span_words)) return;
    for (int64_t w = 0; w < search.span_words; ++w)
      for (uint64_t free = ~clash[w]; free != 0; free &= free - 1) {
        const int bit = std::countr_zero(free);
        if (clashes(search.solid.get(), pattern.mask, pattern.first_word, pattern.end_word,
                    w * word_bits + bit))
          clash[w] |= uint64_t{1} << bit;
      }
    search.open[search.live_slots[i]] = any_open(clash, search.span_words);
    search.work += open * (test_words + test_cost) + search.span_words;
    search.steps += open * test_words + search.span_words;
  }
}

// The lock row dilated by pattern `index` the given way: the one kept for it when
// the lock row is the one it was made for, else made anew (and kept, where
// there is room).
const uint64_t* dilation_of(RowSearch& search, std::size_t index, const Pattern& pattern, RowMethod method) {
  if (!search.kept) {
    std::fill(search.dilated.get(), search.dilated.get() + search.span_words, uint64_t{0});
    search.work += search.span_words;
    search.steps += search.span_words;
    dilate(search, pattern, method, search.dilated.get());
    return search.dilated.get();
  }
  uint64_t* kept = &search.kept[index * static_cast<std::size_t>(search.span_words)];
  if (search.kept_version[index] != search.row_version) {
    std::fill(kept, kept + search.span_words, uint64_t{0});
    search.work += search.span_words;
    search.steps += search.span_words;
    dilate(search, pattern, method, kept);
    search.kept_version[index] = search.row_version;
  }
  return kept;
}
