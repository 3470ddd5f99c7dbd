// The search a row offset at a time: all column offsets of one row offset
// are tested together, as the OR over the key's tooth rows of the lock row
// under each, dilated by it.
//
// This is the Shift-Or idea of bit-parallel string matching (a mask of the
// offsets that fail, made by shifting and ORing), in two dimensions and
// with a row of teeth for a character, except that:
// - the mask of column offsets at which key row k clashes with lock row
//   d + k is that lock row "dilated" by the row of teeth: shifted left by each
//   tooth's column and ORed. Example: solid cells at columns 5 and 6, teeth at
//   columns 0 and 2: the clashing column offsets are 5, 6 (tooth 0) and
//   3, 4 (tooth 2);
// - each lock row is packed once and laid into every open row offset it lies
//   under, whose masks wait in a ring until their last tooth row is in; a row
//   offset with no open column offset left is dropped;
// - a dilation is made whichever way costs least for that lock row and
//   pattern (search_cost.h): by the byte table, by doubling runs of teeth,
//   by a shifted OR for each solid cell, or by testing the few open
//   placements one by one;
// - equal key rows share one dilation, and so do equal lock rows one after
//   another.
//
// Performance-critical: benchmark before changing, with the commands at the
// top of search.cc.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "core/bit_rows.h"
#include "core/search_cost.h"
#include "core/search_parts.h"
#include "core/search_tuning.h"
#include "text/storage.h"

namespace {

// The search from row offset `start` on. Lock row j is packed once, from the
// key's first tooth column on; each open row offset d keeps in a ring the
// mask of its column offsets that clash, complete once lock row d + (last
// tooth row) is in.
struct RowSearch {
  const Teeth* teeth = nullptr;
  Patterns patterns;
  int64_t span_words = 0;  // words over the column offsets
  int64_t row_words = 0;   // words of a packed lock row and a table entry
  int64_t row_bits = 0;    // lock cells under some tooth at some column offset
  std::size_t ring_rows = 0;
  Storage<uint64_t> ring;        // ring_rows x span_words; set bits: offsets that clash
  Storage<uint8_t> open;         // per ring row: whether some offset is still open
  Storage<uint32_t> live_slots;  // the open ring rows that one pattern meets
  Storage<uint64_t> solid, dilated, runs, spare_run, table;
  Storage<int32_t> solid_cells;          // the set bits of solid
  Storage<const uint8_t*> byte_sources;  // per byte of a pattern, its table entry
  int64_t solid_count = 0;
  // Equal lock rows one after another share one version: what was made for
  // one serves the next.
  Storage<uint64_t> previous_solid;
  int64_t row_version = 0;
  int64_t entries_version = -1;          // the version some table entries were made for
  int64_t entry_version[table_entries];  // per entry, the version it was made for
  // Per pattern, its last dilation and the version it was made for; none
  // when the storage cannot be had.
  Storage<uint64_t> kept;
  Storage<int64_t> kept_version;
};

// The table of a lock row's dilations. This is the method of the Four
// Russians (a table of every answer for a few bits, looked up by those
// bits), except that:
// - entry q, for each 8-bit pattern q of teeth, is the whole lock row dilated
//   by q, and a pattern's byte c, which lies 8c columns on, is read from the
//   entry's byte c on: a shift by whole bytes is an address, not a shift;
// - so that byte c on is the row shifted by 8c bits on every machine, entries
//   are kept in little-endian byte order (the identity on little-endian
//   machines) and turned back on load;
// - entries are made when first asked for in a lock row, each from two made
//   before it, so a key of few teeth to a byte needs few of them.
// Example: a pattern of teeth at columns 1 and 9 has byte 0 = 0b10 and
// byte 1 = 0b10; its dilation is entry 0b10 read from byte 0 on, ORed with
// the same entry read from byte 1 on: the row shifted by 1 and by 9.
const uint64_t* table_entry(RowSearch& s, int q) {
  const int64_t n = s.row_words;
  uint64_t* entry = &s.table[static_cast<std::size_t>(q * n)];
  if (s.entry_version[static_cast<std::size_t>(q)] != s.row_version) {
    s.entry_version[static_cast<std::size_t>(q)] = s.row_version;
    if ((q & (q - 1)) == 0) {
      const int b = std::countr_zero(static_cast<unsigned>(q));
      for (int64_t w = 0; w < n; ++w) entry[w] = little_endian(bits_at(s.solid.get(), n, w * word_bits + b));
    } else {
      // An OR of two rows is the same in either byte order.
      const uint64_t* rest = table_entry(s, q & (q - 1));
      const uint64_t* lowest = table_entry(s, q & -q);
      for (int64_t w = 0; w < n; ++w) entry[w] = rest[w] | lowest[w];
    }
  }
  return entry;
}

// ORs the lock row dilated by the pattern into `into`: bit r set when some
// tooth of the pattern at column offset r lies over a solid cell.
void dilate(RowSearch& s, const Pattern& pattern, RowMethod method, uint64_t* into) {
  const Patterns& p = s.patterns;
  if (method == RowMethod::each_solid_cell) {
    // A solid cell at column c clashes at offset c - t for each tooth t: the
    // reversed row of teeth laid down ending at c. Example: teeth at 0 and 2
    // of a width of 3, reversed bits 2 and 0; a solid cell at 5 lays them
    // from 5 - 2 = 3 on, setting offsets 3 and 5.
    const uint64_t* reversed = &p.reversed[pattern.reversed_at] + pattern.first_reversed;
    const int64_t words = pattern.end_reversed - pattern.first_reversed;
    const int64_t offset = int64_t{pattern.first_reversed} * word_bits - (s.teeth->width - 1);
    for (int64_t i = 0; i < s.solid_count; ++i)
      or_shifted(into, s.span_words, reversed, words, s.solid_cells[i] + offset);
  } else if (method == RowMethod::byte_table && s.table) {
    s.entries_version = s.row_version;

    const uint8_t** from = s.byte_sources.get();
    const std::size_t count = pattern.byte_count;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t b = pattern.first_byte + i;
      from[i] = reinterpret_cast<const uint8_t*>(table_entry(s, p.byte_value[b])) + p.byte_index[b];
    }
    // Four words at a time, kept in registers over all bytes of the pattern.
    int64_t w = 0;
    for (; w + 4 <= s.span_words; w += 4) {
      uint64_t a = 0, b = 0, c = 0, d = 0;
      const std::size_t at = static_cast<std::size_t>(w) * sizeof(uint64_t);
      for (std::size_t i = 0; i < count; ++i) {
        a |= load_little_endian(from[i] + at);
        b |= load_little_endian(from[i] + at + 8);
        c |= load_little_endian(from[i] + at + 16);
        d |= load_little_endian(from[i] + at + 24);
      }
      into[w] |= a;
      into[w + 1] |= b;
      into[w + 2] |= c;
      into[w + 3] |= d;
    }
    for (; w < s.span_words; ++w) {
      uint64_t a = 0;
      for (std::size_t i = 0; i < count; ++i)
        a |= load_little_endian(from[i] + static_cast<std::size_t>(w) * sizeof(uint64_t));
      into[w] |= a;
    }
  } else {
    uint64_t* run = s.runs.get();
    const int64_t n = s.row_words;
    for (std::size_t i = pattern.first_run; i < pattern.first_run + pattern.run_count; ++i) {
      const int64_t length = p.run_length[i];
      if (length == 1) {
        or_from_row(into, s.span_words, s.solid.get(), p.run_start[i]);
        continue;
      }
      // Doubling, between two buffers, as in raising to a power by squaring:
      // a run of length 2m is one of length m and its copy m on. Example, a
      // run of 5: lengths 1, 2, 4, then 5, in three shifted ORs, not four.
      uint64_t* spare = s.spare_run.get();
      std::copy(s.solid.get(), s.solid.get() + n, run);
      int64_t covered = 1;
      while (covered < length) {
        const int64_t step = std::min(covered, length - covered);
        std::copy(run, run + n, spare);
        or_shifted(spare, n, run, n, -step);
        std::swap(run, spare);
        covered += step;
      }
      or_from_row(into, s.span_words, run, p.run_start[i]);
    }
  }
}

// Open column offsets of one row offset, counted up to limit + 1.
int64_t count_open(const uint64_t* clash, int64_t words, int64_t limit) {
  int64_t open = 0;
  for (int64_t w = 0; w < words && open <= limit; ++w)
    for (uint64_t free = ~clash[w]; free != 0 && open <= limit; free &= free - 1) ++open;
  return open;
}

bool any_open(const uint64_t* clash, int64_t words) {
  uint64_t free = 0;
  for (int64_t w = 0; w < words; ++w) free |= ~clash[w];
  return free != 0;
}

// Lock row j against every pattern, for the open row offsets it lies under.
void add_lock_row(RowSearch& s, int64_t j, int64_t start, int64_t last_down, RowMethod forced) {
  s.solid_count = 0;
  for (int64_t w = 0; w < s.row_words; ++w)
    for (uint64_t bits = s.solid[w]; bits != 0; bits &= bits - 1)
      s.solid_cells[s.solid_count++] = static_cast<int32_t>(w * word_bits + std::countr_zero(bits));
  const int64_t solid_cells = s.solid_count;
  if (solid_cells == 0) return;
  // Key row k lies on lock row j at row offset d = j - k, which sits in ring
  // slot (j - k) mod ring rows.
  const int64_t ring_rows = static_cast<int64_t>(s.ring_rows);
  const int64_t j_slot = j % ring_rows;
  const int64_t first_k = j - std::min(j, last_down);
  const int64_t last_k = j - start;
  // The table is built at most once a lock row, for all patterns: each bears
  // a share of it.
  const int64_t table_share = table_entries * s.row_words / static_cast<int64_t>(s.patterns.count);
  for (std::size_t g = 0; g < s.patterns.count; ++g) {
    const Pattern& pattern = s.patterns.list[g];
    std::size_t live = 0;
    for (std::size_t m = pattern.first_member; m < pattern.member_end; ++m) {
      const int64_t k = s.patterns.member_rows[m];
      if (k < first_k || k > last_k) continue;
      const int64_t slot = j_slot - k < 0 ? j_slot - k + ring_rows : j_slot - k;
      if (s.open[static_cast<std::size_t>(slot)]) s.live_slots[live++] = static_cast<uint32_t>(slot);
    }
    if (live == 0) continue;
    auto clash_row = [&](std::size_t i) {
      return &s.ring[s.live_slots[i] * static_cast<std::size_t>(s.span_words)];
    };

    if (pattern.lone_tooth >= 0 && forced == RowMethod::chosen) {
      // A single tooth: the dilation is the lock row shifted, ORed in at once.
      const uint64_t* from = s.solid.get() + (pattern.lone_tooth >> 6);
      const int bit = pattern.lone_tooth & 63;
      for (std::size_t i = 0; i < live; ++i) {
        uint64_t* clash = clash_row(i);
        uint64_t free = 0;
        if (bit == 0) {
          for (int64_t w = 0; w < s.span_words; ++w) {
            clash[w] |= from[w];
            free |= ~clash[w];
          }
        } else {
          for (int64_t w = 0; w < s.span_words; ++w) {
            clash[w] |= funnel_shift(from[w], from[w + 1], bit);
            free |= ~clash[w];
          }
        }
        s.open[s.live_slots[i]] = free != 0;
      }
      continue;
    }

    RowMethod method = forced;
    const bool reused =
        s.kept && s.kept_version[g] == s.row_version && method != RowMethod::each_open_placement;
    if (method == RowMethod::chosen && !reused) {
      const int64_t by_cells = solid_cells * (pattern.end_reversed - pattern.first_reversed + 2 + call_cost);
      const int64_t by_table = !s.table ? INT64_MAX
                                        : static_cast<int64_t>(pattern.byte_count) * s.span_words +
                                              (s.entries_version == s.row_version ? 0 : table_share);
      const int64_t by_runs = pattern.run_steps * (s.row_words + call_cost);
      method = by_cells <= by_table && by_cells <= by_runs ? RowMethod::each_solid_cell
               : by_table <= by_runs                       ? RowMethod::byte_table
                                                           : RowMethod::runs_of_teeth;
      // Testing each open placement wins when few are open: count them only
      // as far as that, and not at all when a dilation is cheap anyway.
      const int64_t limit =
          (std::min({by_cells, by_table, by_runs}) + static_cast<int64_t>(live) * s.span_words) /
          (pattern.end_word - pattern.first_word + 1);
      int64_t open_total = limit < open_count_floor ? limit + 1 : 0;
      for (std::size_t i = 0; i < live && open_total <= limit; ++i)
        open_total += count_open(clash_row(i), s.span_words, limit - open_total);
      if (open_total <= limit) method = RowMethod::each_open_placement;
    }
    if (method == RowMethod::each_open_placement) {
      for (std::size_t i = 0; i < live; ++i) {
        uint64_t* clash = clash_row(i);
        for (int64_t w = 0; w < s.span_words; ++w)
          for (uint64_t free = ~clash[w]; free != 0; free &= free - 1) {
            const int bit = std::countr_zero(free);
            if (clashes(s.solid.get(), pattern.mask, pattern.first_word, pattern.end_word,
                        w * word_bits + bit))
              clash[w] |= uint64_t{1} << bit;
          }
        s.open[s.live_slots[i]] = any_open(clash, s.span_words);
      }
      continue;
    }
    const uint64_t* dilated = s.dilated.get();
    if (s.kept) {
      uint64_t* kept = &s.kept[g * static_cast<std::size_t>(s.span_words)];
      if (s.kept_version[g] != s.row_version) {
        std::fill(kept, kept + s.span_words, uint64_t{0});
        dilate(s, pattern, method, kept);
        s.kept_version[g] = s.row_version;
      }
      dilated = kept;
    } else if (live == 1) {
      // A dilation for one row offset goes straight into its mask.
      uint64_t* clash = clash_row(0);
      dilate(s, pattern, method, clash);
      s.open[s.live_slots[0]] = any_open(clash, s.span_words);
      continue;
    } else {
      std::fill(s.dilated.get(), s.dilated.get() + s.span_words, uint64_t{0});
      dilate(s, pattern, method, s.dilated.get());
    }
    for (std::size_t i = 0; i < live; ++i) {
      uint64_t* clash = clash_row(i);
      uint64_t free = 0;
      for (int64_t w = 0; w < s.span_words; ++w) {
        clash[w] |= dilated[w];
        free |= ~clash[w];
      }
      s.open[s.live_slots[i]] = free != 0;
    }
  }
}

}  // namespace

Placement search_by_row_offsets(const Matrix& lock, const Matrix& key, const Teeth& teeth,
                                Patterns&& patterns, LastOffsets last, int64_t start, RowMethod forced) {
  assert(teeth.count > 0 && last.down >= 0 && last.right >= 0 && start >= 0 && start <= last.down + 1);
  RowSearch s;
  s.teeth = &teeth;
  s.patterns = static_cast<Patterns&&>(patterns);
  const int64_t span = last.right + 1;
  s.span_words = static_cast<int64_t>(words_for(span));
  s.row_words = row_words(s.span_words, static_cast<int64_t>(teeth.words_per_row));
  s.row_bits = last.right + teeth.width;
  const int64_t last_tooth_row = teeth.key_rows[teeth.count - 1];
  s.ring_rows = static_cast<std::size_t>(last_tooth_row) + 1;
  const std::size_t words = static_cast<std::size_t>(s.row_words);
  s.ring = zeroed_storage<uint64_t>(s.ring_rows * static_cast<std::size_t>(s.span_words));
  s.open = zeroed_storage<uint8_t>(s.ring_rows);
  s.live_slots = zeroed_storage<uint32_t>(teeth.count);
  s.solid = zeroed_storage<uint64_t>(words);
  s.dilated = zeroed_storage<uint64_t>(words);
  s.runs = zeroed_storage<uint64_t>(words);
  s.spare_run = zeroed_storage<uint64_t>(words);
  // Over very wide locks the table would be the largest storage of all; there
  // the runs of teeth stand in for it.
  constexpr std::size_t largest_table = std::size_t{4} << 20;
  if (table_entries * words * sizeof(uint64_t) <= largest_table)
    s.table = zeroed_storage<uint64_t>(table_entries * words);
  s.solid_cells = zeroed_storage<int32_t>(words * word_bits);
  s.byte_sources = zeroed_storage<const uint8_t*>(teeth.words_per_row * 8);
  std::fill(s.entry_version, s.entry_version + table_entries, int64_t{-1});
  s.previous_solid = zeroed_storage<uint64_t>(words);
  s.kept = zeroed_storage<uint64_t>(s.patterns.count * static_cast<std::size_t>(s.span_words));
  s.kept_version = zeroed_storage<int64_t>(s.patterns.count);
  if (!s.kept_version) s.kept = nullptr;
  if (s.kept_version) std::fill(s.kept_version.get(), s.kept_version.get() + s.patterns.count, int64_t{-1});
  if (!s.ring || !s.open || !s.live_slots || !s.solid || !s.dilated || !s.runs || !s.spare_run ||
      !s.solid_cells || !s.byte_sources || !s.previous_solid)
    return find_placement_by_cells(lock, key);

  const uint64_t past_span = span % word_bits == 0 ? 0 : ~uint64_t{0} << (span % word_bits);
  for (int64_t j = start; j <= last.down + last_tooth_row; ++j) {
    if (j <= last.down) {
      const std::size_t slot = static_cast<std::size_t>(j) % s.ring_rows;
      uint64_t* clash = &s.ring[slot * static_cast<std::size_t>(s.span_words)];
      std::fill(clash, clash + s.span_words, uint64_t{0});
      clash[s.span_words - 1] = past_span;
      s.open[slot] = 1;
    }
    pack_solid(matrix_row(lock, static_cast<int32_t>(j)), teeth.first_col, s.row_bits, s.solid.get());
    if (!std::equal(s.solid.get(), s.solid.get() + s.row_words, s.previous_solid.get())) {
      ++s.row_version;
      std::copy(s.solid.get(), s.solid.get() + s.row_words, s.previous_solid.get());
    }
    add_lock_row(s, j, start, last.down, forced);
    const int64_t complete = j - last_tooth_row;
    if (complete < start) continue;
    const std::size_t slot = static_cast<std::size_t>(complete) % s.ring_rows;
    if (!s.open[slot]) continue;
    const uint64_t* clash = &s.ring[slot * static_cast<std::size_t>(s.span_words)];
    for (int64_t w = 0; w < s.span_words; ++w)
      if (~clash[w] != 0)
        return {static_cast<int32_t>(w * word_bits + std::countr_zero(~clash[w])),
                static_cast<int32_t>(complete)};
  }
  return {};
}
