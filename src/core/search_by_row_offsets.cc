// The search a row offset at a time: all column offsets of one row offset
// are tested together, as the OR over the key's tooth rows of the lock row
// under each, dilated by it.
//
// Cost, in word operations, for a lock of R rows, a key whose teeth span h
// rows and w columns, P row offsets and W words over the column offsets: at
// most 256 R (W + w/64 + 3) + P h (w/8 + 3) W (a table of 256 entries of a
// lock row, each W + w/64 + 3 words with the spare ones of search_cost.h, at
// most once a lock row; then for each row offset and tooth row, a dilation
// read from the table a byte of teeth at a time and ORed in, 2 W more). Each
// lock row is packed once. A run of n equal key rows laid as one window (see
// add_to_windows) takes the place of its n rows in the h: for each lock row,
// one dilation and at most 8 W more, whatever n is, or 8 R W a run.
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
#include <optional>

#include "core/bit_rows.h"
#include "core/search_cost.h"
#include "core/search_parts.h"
#include "text/storage.h"

namespace {

// The search from row offset `start` on. Lock row j is packed once, from the
// key's first tooth column on; each open row offset d keeps in a ring the
// mask of its column offsets that clash, complete once lock row d + (last
// tooth row) is in.
// A run of equal key rows laid as one window (see add_to_windows): key rows
// first_row, first_row + stride, ... , length of them.
struct RowRun {
  std::size_t pattern = 0;  // into Patterns::list
  int64_t first_row = 0;
  int64_t length = 0;
  int64_t stride = 1;
  std::size_t first_window = 0;  // into RowSearch::windows: one for each lock row mod stride
};

// The window of a run over the lock rows of one class mod its stride.
struct RowWindow {
  // Into RowSearch::window_words, span_words words a lock row: the block
  // being filled, the block before it as suffix ORs, and the prefix OR.
  std::size_t block_at = 0, previous_at = 0, prefix_at = 0;
  std::size_t flags_at = 0;  // into RowSearch::window_flags: per place of the block
  // The first and last places in the block, and in the block before, whose
  // lock rows have a solid cell, or -1: the rows around them are empty, and
  // neither stored nor ORed.
  int64_t block_first_solid = -1, block_last_solid = -1;
  int64_t previous_first_solid = -1, previous_last_solid = -1;
};

struct RowSearch {
  const Teeth* teeth = nullptr;
  const Patterns* patterns = nullptr;
  RowMethod forced = RowMethod::chosen;
  // The runs laid as windows, and per member whether it is in one of them;
  // none when their storage cannot be had.
  std::size_t run_count = 0;
  Storage<RowRun> row_runs;
  Storage<RowWindow> windows;
  Storage<uint64_t> window_words;
  Storage<uint8_t> window_flags;  // per place of a block: whether its lock row has a solid cell
  // With windows, the key rows laid one by one, grouped by pattern as the
  // members are, and each pattern's range of them.
  Storage<int32_t> laid_rows;
  Storage<std::size_t> laid_first, laid_end;
  int64_t start = 0;
  int64_t last_down = 0;
  std::size_t lock_bytes = 0;  // the lock's cells' storage
  int64_t span_words = 0;      // words over the column offsets
  int64_t row_words = 0;       // words of a packed lock row and a table entry
  int64_t row_bits = 0;        // lock cells under some tooth at some column offset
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
  // Word operations so far, as the cost formulas count them.
  int64_t work = 0;
};

// The table of a lock row's dilations. This is the method of the Four
// Russians (a table of every answer for a few bits, looked up by those
// bits), except that:
// - entry `bits`, for each 8-bit pattern of teeth, is the whole lock row
//   dilated by it, and a pattern's byte c, which lies 8c columns on, is read from the
//   entry's byte c on: a shift by whole bytes is an address, not a shift;
// - so that byte c on is the row shifted by 8c bits on every machine, entries
//   are kept in little-endian byte order (the identity on little-endian
//   machines) and turned back on load;
// - entries are made when first asked for in a lock row, each from two made
//   before it, so a key of few teeth to a byte needs few of them.
// Example: a pattern of teeth at columns 1 and 9 has byte 0 = 0b10 and
// byte 1 = 0b10; its dilation is entry 0b10 read from byte 0 on, ORed with
// the same entry read from byte 1 on: the row shifted by 1 and by 9.
const uint64_t* table_entry(RowSearch& search, int bits) {
  const int64_t n = search.row_words;
  uint64_t* entry = &search.table[static_cast<std::size_t>(bits * n)];
  if (search.entry_version[static_cast<std::size_t>(bits)] != search.row_version) {
    search.entry_version[static_cast<std::size_t>(bits)] = search.row_version;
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
  }
  return entry;
}

// A solid cell at column c clashes at offset c - t for each tooth t: the
// reversed row of teeth laid down ending at c. Example: teeth at 0 and 2 of a
// width of 3, reversed bits 2 and 0; a solid cell at 5 lays them from
// 5 - 2 = 3 on, setting offsets 3 and 5.
void dilate_by_solid_cells(const RowSearch& search, const Pattern& pattern, uint64_t* into) {
  const uint64_t* reversed = &search.patterns->reversed[pattern.reversed_at] + pattern.first_reversed;
  const int64_t words = pattern.end_reversed - pattern.first_reversed;
  const int64_t offset = int64_t{pattern.first_reversed} * word_bits - (search.teeth->width - 1);
  for (int64_t i = 0; i < search.solid_count; ++i)
    or_shifted(into, search.span_words, reversed, words, search.solid_cells[i] + offset);
}

// The pattern's bytes of teeth read from the table, each from its byte on.
void dilate_by_table(RowSearch& search, const Pattern& pattern, uint64_t* into) {
  const Patterns& patterns = *search.patterns;
  search.entries_version = search.row_version;
  const uint8_t** from = search.byte_sources.get();
  const std::size_t count = pattern.byte_count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t b = pattern.first_byte + i;
    from[i] = reinterpret_cast<const uint8_t*>(table_entry(search, patterns.byte_value[b])) +
              patterns.byte_index[b];
  }
  // Four words at a time, kept in registers over all bytes of the pattern.
  int64_t w = 0;
  for (; w + 4 <= search.span_words; w += 4) {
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
  for (; w < search.span_words; ++w) {
    uint64_t a = 0;
    for (std::size_t i = 0; i < count; ++i)
      a |= load_little_endian(from[i] + static_cast<std::size_t>(w) * sizeof(uint64_t));
    into[w] |= a;
  }
}

// Doubling, between two buffers, as in raising to a power by squaring: a run
// of length 2m is one of length m and its copy m on. Example, a run of 5:
// lengths 1, 2, 4, then 5, in three shifted ORs, not four.
void dilate_by_runs(RowSearch& search, const Pattern& pattern, uint64_t* into) {
  const Patterns& patterns = *search.patterns;
  uint64_t* run = search.runs.get();
  const int64_t n = search.row_words;
  for (std::size_t i = pattern.first_run; i < pattern.first_run + pattern.run_count; ++i) {
    const int64_t length = patterns.run_length[i];
    if (length == 1) {
      or_from_row(into, search.span_words, search.solid.get(), patterns.run_start[i]);
      continue;
    }
    uint64_t* spare = search.spare_run.get();
    std::copy(search.solid.get(), search.solid.get() + n, run);
    int64_t covered = 1;
    while (covered < length) {
      const int64_t step = std::min(covered, length - covered);
      std::copy(run, run + n, spare);
      or_shifted(spare, n, run, n, -step);
      std::swap(run, spare);
      covered += step;
    }
    or_from_row(into, search.span_words, run, patterns.run_start[i]);
  }
}

// ORs the lock row dilated by the pattern into `into`: bit r set when some
// tooth of the pattern at column offset r lies over a solid cell. The byte
// table, when it cannot be had, gives way to the runs of teeth.
void dilate(RowSearch& search, const Pattern& pattern, RowMethod method, uint64_t* into) {
  if (method == RowMethod::each_solid_cell)
    dilate_by_solid_cells(search, pattern, into);
  else if (method == RowMethod::byte_table && search.table)
    dilate_by_table(search, pattern, into);
  else
    dilate_by_runs(search, pattern, into);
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

uint64_t* clash_row(RowSearch& search, std::size_t slot) {
  return &search.ring[slot * static_cast<std::size_t>(search.span_words)];
}

// The lock row's solid cells, listed for the method that lays a shifted row
// of teeth at each; their number.
int64_t list_solid_cells(RowSearch& search) {
  search.solid_count = 0;
  for (int64_t w = 0; w < search.row_words; ++w)
    for (uint64_t bits = search.solid[w]; bits != 0; bits &= bits - 1)
      search.solid_cells[search.solid_count++] = static_cast<int32_t>(w * word_bits + std::countr_zero(bits));
  return search.solid_count;
}

// The ring slots of the open row offsets at which a key row of the pattern
// lies on lock row j, into live_slots; their number. Key row k lies on lock
// row j at row offset d = j - k, which sits in slot (j - k) mod ring rows.
std::size_t find_live_slots(RowSearch& search, std::size_t index, const Pattern& pattern, int64_t j) {
  const int64_t ring_rows = static_cast<int64_t>(search.ring_rows);
  const int64_t j_slot = j % ring_rows;
  const int64_t first_k = j - std::min(j, search.last_down);
  const int64_t last_k = j - search.start;
  const bool windows = search.run_count != 0;
  const int32_t* rows = windows ? search.laid_rows.get() : search.patterns->member_rows.get();
  const std::size_t first = windows ? search.laid_first[index] : pattern.first_member;
  const std::size_t end = windows ? search.laid_end[index] : pattern.member_end;
  std::size_t live = 0;
  for (std::size_t m = first; m < end; ++m) {
    const int64_t k = rows[m];
    if (k < first_k || k > last_k) continue;
    const int64_t slot = j_slot - k < 0 ? j_slot - k + ring_rows : j_slot - k;
    if (search.open[static_cast<std::size_t>(slot)]) search.live_slots[live++] = static_cast<uint32_t>(slot);
  }
  return live;
}

// ORs a dilation into the clash masks of the live row offsets and notes which
// are still open: the words of `from` on, shifted by `bit` (a lone tooth's
// dilation is the lock row itself, shifted by its column).
void or_into_live(RowSearch& search, std::size_t live, const uint64_t* from, int bit) {
  for (std::size_t i = 0; i < live; ++i) {
    uint64_t* clash = clash_row(search, search.live_slots[i]);
    uint64_t free = 0;
    if (bit == 0) {
      for (int64_t w = 0; w < search.span_words; ++w) {
        clash[w] |= from[w];
        free |= ~clash[w];
      }
    } else {
      for (int64_t w = 0; w < search.span_words; ++w) {
        clash[w] |= funnel_shift(from[w], from[w + 1], bit);
        free |= ~clash[w];
      }
    }
    search.open[search.live_slots[i]] = free != 0;
  }
  search.work += static_cast<int64_t>(live) * clash_update_cost * search.span_words;
}

// What each way of dilating the lock row by the pattern costs.
struct DilationCosts {
  int64_t by_cells, by_table, by_runs;
};

DilationCosts dilation_costs(const RowSearch& search, const Pattern& pattern) {
  // The table is built at most once a lock row, for all patterns: each bears
  // a share of it.
  const int64_t table_share = table_entries * search.row_words / static_cast<int64_t>(search.patterns->count);
  return {
      .by_cells = search.solid_count * (pattern.end_reversed - pattern.first_reversed + 2 + call_cost),
      .by_table = !search.table ? INT64_MAX
                                : static_cast<int64_t>(pattern.byte_count) * search.span_words +
                                      (search.entries_version == search.row_version ? 0 : table_share),
      .by_runs = pattern.run_steps * (search.row_words + call_cost),
  };
}

// The dilation of least cost; on a tie, by cells, then by the table.
RowMethod cheapest_dilation(const DilationCosts& costs) {
  if (costs.by_cells <= costs.by_table && costs.by_cells <= costs.by_runs) return RowMethod::each_solid_cell;
  return costs.by_table <= costs.by_runs ? RowMethod::byte_table : RowMethod::runs_of_teeth;
}

// The cheapest way to lay the pattern over the lock row for the live row
// offsets: the cheapest dilation, or, when few column offsets are still
// open, testing each. Counting the open ones goes only as far as that, and
// not at all when a dilation is cheap anyway.
RowMethod choose_method(RowSearch& search, const Pattern& pattern, std::size_t live) {
  const DilationCosts costs = dilation_costs(search, pattern);
  const int64_t cheapest = std::min({costs.by_cells, costs.by_table, costs.by_runs});
  const int64_t limit = (cheapest + static_cast<int64_t>(live) * search.span_words) /
                        (pattern.end_word - pattern.first_word + 1);
  int64_t open_total = limit < open_count_floor ? limit + 1 : 0;
  for (std::size_t i = 0; i < live && open_total <= limit; ++i)
    open_total += count_open(clash_row(search, search.live_slots[i]), search.span_words, limit - open_total);
  if (open_total <= limit) return RowMethod::each_open_placement;
  search.work += cheapest;
  return cheapest_dilation(costs);
}

// Tests the pattern at each column offset still open of the live row
// offsets, one by one.
void test_open_placements(RowSearch& search, const Pattern& pattern, std::size_t live) {
  for (std::size_t i = 0; i < live; ++i) {
    uint64_t* clash = clash_row(search, search.live_slots[i]);
    for (int64_t w = 0; w < search.span_words; ++w)
      for (uint64_t free = ~clash[w]; free != 0; free &= free - 1) {
        const int bit = std::countr_zero(free);
        search.work += int64_t{pattern.end_word} - pattern.first_word + test_cost;
        if (clashes(search.solid.get(), pattern.mask, pattern.first_word, pattern.end_word,
                    w * word_bits + bit))
          clash[w] |= uint64_t{1} << bit;
      }
    search.open[search.live_slots[i]] = any_open(clash, search.span_words);
  }
}

// The lock row dilated by pattern `index` the given way: the one kept for it when
// the lock row is the one it was made for, else made anew (and kept, where
// there is room).
const uint64_t* dilation_of(RowSearch& search, std::size_t index, const Pattern& pattern, RowMethod method) {
  if (!search.kept) {
    std::fill(search.dilated.get(), search.dilated.get() + search.span_words, uint64_t{0});
    dilate(search, pattern, method, search.dilated.get());
    return search.dilated.get();
  }
  uint64_t* kept = &search.kept[index * static_cast<std::size_t>(search.span_words)];
  if (search.kept_version[index] != search.row_version) {
    std::fill(kept, kept + search.span_words, uint64_t{0});
    dilate(search, pattern, method, kept);
    search.kept_version[index] = search.row_version;
  }
  return kept;
}

// Pattern `index` laid over lock row j for the open row offsets it lies under.
void add_pattern(RowSearch& search, std::size_t index, int64_t j) {
  const Pattern& pattern = search.patterns->list[index];
  const std::size_t live = find_live_slots(search, index, pattern, j);
  if (live == 0) return;
  if (pattern.lone_tooth >= 0 && search.forced == RowMethod::chosen) {
    or_into_live(search, live, search.solid.get() + (pattern.lone_tooth >> 6), pattern.lone_tooth & 63);
    return;
  }
  const bool reused = search.kept && search.kept_version[index] == search.row_version &&
                      search.forced != RowMethod::each_open_placement;
  const RowMethod method =
      search.forced != RowMethod::chosen || reused ? search.forced : choose_method(search, pattern, live);
  if (method == RowMethod::each_open_placement) {
    test_open_placements(search, pattern, live);
  } else if (!search.kept && live == 1) {
    // A dilation for one row offset goes straight into its mask.
    uint64_t* clash = clash_row(search, search.live_slots[0]);
    dilate(search, pattern, method, clash);
    search.open[search.live_slots[0]] = any_open(clash, search.span_words);
  } else {
    or_into_live(search, live, dilation_of(search, index, pattern, method), 0);
  }
}

// The lock row dilated by pattern `index`, the forced way or the cheapest,
// into `into`.
void copy_dilation(RowSearch& search, std::size_t index, uint64_t* into) {
  const Pattern& pattern = search.patterns->list[index];
  if (search.solid_count == 0) {
    std::fill(into, into + search.span_words, uint64_t{0});
    return;
  }
  if (pattern.lone_tooth >= 0) {
    std::fill(into, into + search.span_words, uint64_t{0});
    or_from_row(into, search.span_words, search.solid.get(), pattern.lone_tooth);
    return;
  }
  RowMethod method = search.forced;
  if (method == RowMethod::chosen || method == RowMethod::each_open_placement)
    method = cheapest_dilation(dilation_costs(search, pattern));
  const uint64_t* dilation = dilation_of(search, index, pattern, method);
  std::copy(dilation, dilation + search.span_words, into);
}

// Lock row j into place `place` of the window's block, and into its prefix
// OR; only a row with a solid cell is stored.
void take_into_block(RowSearch& search, const RowRun& run, RowWindow& window, int64_t place) {
  const int64_t words = search.span_words;
  if (place == 0) window.block_first_solid = window.block_last_solid = -1;
  search.window_flags[window.flags_at + static_cast<std::size_t>(place)] = search.solid_count != 0;
  if (search.solid_count == 0) return;
  uint64_t* row = &search.window_words[window.block_at] + place * words;
  uint64_t* prefix = &search.window_words[window.prefix_at];
  copy_dilation(search, run.pattern, row);
  if (window.block_last_solid < 0)
    std::copy(row, row + words, prefix);
  else
    for (int64_t w = 0; w < words; ++w) prefix[w] |= row[w];
  if (window.block_first_solid < 0) window.block_first_solid = place;
  window.block_last_solid = place;
  search.work += window_update_cost * words;
}

// The window ending at the lock row at `place` into row offset d: the suffix
// OR of the block before from the next place on (that of its first solid
// row, when that lies further on), and the prefix OR.
void or_window_into(RowSearch& search, const RowRun& run, const RowWindow& window, int64_t place, int64_t d) {
  const int64_t words = search.span_words;
  const std::size_t slot = static_cast<std::size_t>(d) % search.ring_rows;
  const bool with_prefix = window.block_last_solid >= 0;
  const bool with_suffix = place + 1 <= window.previous_last_solid && place + 1 < run.length;
  if (d < search.start || !search.open[slot] || (!with_prefix && !with_suffix)) return;
  uint64_t* clash = clash_row(search, slot);
  const uint64_t* suffix =
      &search.window_words[window.previous_at] + std::max(place + 1, window.previous_first_solid) * words;
  const uint64_t* from = with_prefix ? &search.window_words[window.prefix_at] : suffix;
  if (!with_suffix) suffix = from;
  uint64_t free = 0;
  for (int64_t w = 0; w < words; ++w) {
    clash[w] |= from[w] | suffix[w];
    free |= ~clash[w];
  }
  search.open[slot] = free != 0;
  search.work += clash_update_cost * words;
}

// A full block: its suffix ORs, from the last solid row up to the first (an
// empty row takes the suffix after it), and it becomes the block before.
void close_block(RowSearch& search, RowWindow& window) {
  const int64_t words = search.span_words;
  uint64_t* block = &search.window_words[window.block_at];
  const uint8_t* solid_at = &search.window_flags[window.flags_at];
  for (int64_t r = window.block_last_solid - 1; r >= window.block_first_solid && r >= 0; --r) {
    uint64_t* row = block + r * words;
    const uint64_t* next = row + words;
    if (solid_at[r])
      for (int64_t w = 0; w < words; ++w) row[w] |= next[w];
    else
      std::copy(next, next + words, row);
  }
  std::swap(window.block_at, window.previous_at);
  window.previous_first_solid = window.block_first_solid;
  window.previous_last_solid = window.block_last_solid;
}

// Lock row j into the window of each run. This is van Herk and Gil-Werman's
// running maximum (over a window of n values, by blocks of n: each window is
// the suffix of one block and the prefix of the next), with an OR for a
// maximum and a lock row's dilation for a value: a run of n equal key rows
// from key row k, s apart, lies at row offset d on lock rows d + k,
// d + k + s, ... d + k + (n - 1) s, and the OR of its dilations over them is
// what the run adds to row offset d, in about 3 words' worth a word of the
// mask whatever n is. The lock rows of each class mod s make a window of
// their own. Example, n = 3, s = 1, blocks of lock rows 0-2 and 3-5: the
// window of rows 2-4 is the suffix OR of row 2 with the prefix OR of rows 3-4.
void add_to_windows(RowSearch& search, int64_t j) {
  for (std::size_t i = 0; i < search.run_count; ++i) {
    const RowRun& run = search.row_runs[i];
    const int64_t base = search.start + run.first_row;
    const int64_t reach = (run.length - 1) * run.stride;
    if (j < base || j > search.last_down + run.first_row + reach) continue;
    RowWindow& window = search.windows[run.first_window + static_cast<std::size_t>((j - base) % run.stride)];
    const int64_t place = (j - base) / run.stride % run.length;
    take_into_block(search, run, window, place);
    or_window_into(search, run, window, place, j - run.first_row - reach);
    if (place == run.length - 1) close_block(search, window);
  }
}

// Lock row j against every pattern, for the open row offsets it lies under.
void add_lock_row(RowSearch& search, int64_t j) {
  const int64_t solid_cells = list_solid_cells(search);
  add_to_windows(search, j);
  if (solid_cells == 0) return;
  for (std::size_t index = 0; index < search.patterns->count; ++index) add_pattern(search, index, j);
}

// The storage of the search; false when it cannot be had.
bool make_storage(RowSearch& search) {
  const std::size_t words = static_cast<std::size_t>(search.row_words);
  const std::size_t span_words = static_cast<std::size_t>(search.span_words);
  search.ring = zeroed_storage<uint64_t>(search.ring_rows * span_words);
  search.open = zeroed_storage<uint8_t>(search.ring_rows);
  search.live_slots = zeroed_storage<uint32_t>(search.teeth->count);
  search.solid = zeroed_storage<uint64_t>(words);
  search.dilated = zeroed_storage<uint64_t>(words);
  search.runs = zeroed_storage<uint64_t>(words);
  search.spare_run = zeroed_storage<uint64_t>(words);
  // Over very wide locks the table would be the largest storage of all: it
  // may take 4 MiB, or half the lock's own storage if more; past that the
  // runs of teeth stand in for it.
  const std::size_t largest_table = std::max(std::size_t{4} << 20, search.lock_bytes / 2);
  if (table_entries * words * sizeof(uint64_t) <= largest_table)
    search.table = zeroed_storage<uint64_t>(table_entries * words);
  search.solid_cells = zeroed_storage<int32_t>(words * word_bits);
  search.byte_sources = zeroed_storage<const uint8_t*>(search.teeth->words_per_row * 8);
  std::fill(search.entry_version, search.entry_version + table_entries, int64_t{-1});
  search.previous_solid = zeroed_storage<uint64_t>(words);
  // The kept dilations are a saving, not a need.
  search.kept = zeroed_storage<uint64_t>(search.patterns->count * span_words);
  search.kept_version = zeroed_storage<int64_t>(search.patterns->count);
  if (!search.kept_version) search.kept = nullptr;
  if (search.kept_version)
    std::fill(search.kept_version.get(), search.kept_version.get() + search.patterns->count, int64_t{-1});
  return search.ring && search.open && search.live_slots && search.solid && search.dilated && search.runs &&
         search.spare_run && search.solid_cells && search.byte_sources && search.previous_solid;
}

// The runs of equal key rows to lay as windows, with their storage; none
// when it cannot be had.
void plan_windows(RowSearch& search, RowRuns runs) {
  const Patterns& patterns = *search.patterns;
  const std::size_t members = search.teeth->count;
  const std::size_t span_words = static_cast<std::size_t>(search.span_words);
  // A run of n rows s apart has s windows, each of two blocks of n rows and
  // a prefix.
  std::size_t run_count = 0, window_count = 0, words = 0, flags = 0;
  for (std::size_t m = 0; m < members; ++m) {
    const std::size_t length = patterns.row_run_length[m], stride = patterns.row_run_stride[m];
    if (!laid_as_window(static_cast<int64_t>(length), runs)) continue;
    ++run_count;
    window_count += stride;
    flags += stride * length;
    words += stride * (2 * length + 1) * span_words;
  }
  if (run_count == 0) return;
  search.row_runs = zeroed_storage<RowRun>(run_count);
  search.windows = zeroed_storage<RowWindow>(window_count);
  search.window_words = zeroed_storage<uint64_t>(words);
  search.window_flags = zeroed_storage<uint8_t>(flags);
  search.laid_rows = zeroed_storage<int32_t>(members);
  search.laid_first = zeroed_storage<std::size_t>(patterns.count);
  search.laid_end = zeroed_storage<std::size_t>(patterns.count);
  if (!search.row_runs || !search.windows || !search.window_words || !search.window_flags ||
      !search.laid_rows || !search.laid_first || !search.laid_end)
    return;
  std::size_t at = 0, flags_at = 0, laid = 0, windows = 0;
  for (std::size_t index = 0; index < patterns.count; ++index) {
    const Pattern& pattern = patterns.list[index];
    search.laid_first[index] = laid;
    for (std::size_t m = pattern.first_member; m < pattern.member_end; ++m) {
      const std::size_t length = patterns.row_run_length[m], stride = patterns.row_run_stride[m];
      if (!laid_as_window(static_cast<int64_t>(length), runs)) {
        // The run's rows one by one.
        for (std::size_t r = m; r < m + length; ++r) search.laid_rows[laid++] = patterns.member_rows[r];
        continue;
      }
      search.row_runs[search.run_count++] = {.pattern = index,
                                             .first_row = patterns.member_rows[m],
                                             .length = static_cast<int64_t>(length),
                                             .stride = static_cast<int64_t>(stride),
                                             .first_window = windows};
      const std::size_t block_words = length * span_words;
      for (std::size_t c = 0; c < stride; ++c) {
        search.windows[windows++] = {.block_at = at,
                                     .previous_at = at + block_words,
                                     .prefix_at = at + 2 * block_words,
                                     .flags_at = flags_at};
        at += 2 * block_words + span_words;
        flags_at += length;
      }
    }
    search.laid_end[index] = laid;
  }
}

// Row offset d enters the ring with no column offset clashing but those past
// the last.
void open_row_offset(RowSearch& search, int64_t d, uint64_t past_span) {
  const std::size_t slot = static_cast<std::size_t>(d) % search.ring_rows;
  uint64_t* clash = clash_row(search, slot);
  std::fill(clash, clash + search.span_words, uint64_t{0});
  clash[search.span_words - 1] = past_span;
  search.open[slot] = 1;
}

// Packs lock row j, with a new version unless it equals the row before in
// every word.
void pack_lock_row(RowSearch& search, const Matrix& lock, int64_t j) {
  pack_solid(matrix_row(lock, static_cast<int32_t>(j)), search.teeth->first_col, search.row_bits,
             search.solid.get());
  search.work += search.row_words;
  if (!std::equal(search.solid.get(), search.solid.get() + search.row_words, search.previous_solid.get())) {
    ++search.row_version;
    std::copy(search.solid.get(), search.solid.get() + search.row_words, search.previous_solid.get());
  }
}

// The leftmost open column offset of complete row offset d, if any: the row
// offsets complete in order, so the first found is the first fit of
// search.h.
std::optional<Fit> first_open_column(RowSearch& search, int64_t d) {
  const std::size_t slot = static_cast<std::size_t>(d) % search.ring_rows;
  if (!search.open[slot]) return std::nullopt;
  const uint64_t* clash = clash_row(search, slot);
  for (int64_t w = 0; w < search.span_words; ++w)
    if (~clash[w] != 0)
      return Fit{.right = static_cast<int32_t>(w * word_bits + std::countr_zero(~clash[w])),
                 .down = static_cast<int32_t>(d)};
  return std::nullopt;
}

}  // namespace

std::optional<Searched> search_by_row_offsets(const Matrix& lock, const Teeth& teeth,
                                              const Patterns& patterns, LastOffsets last, int64_t start,
                                              int64_t work_limit, SearchChoices choices) {
  assert(teeth.count > 0 && last.down >= 0 && last.right >= 0 && start >= 0 && start <= last.down + 1);
  RowSearch search;
  search.teeth = &teeth;
  search.patterns = &patterns;
  search.forced = choices.method;
  search.start = start;
  search.last_down = last.down;
  search.lock_bytes = stored_rows(lock) * stored_cols(lock) * sizeof(int32_t);
  const int64_t span = last.right + 1;
  search.span_words = static_cast<int64_t>(words_for(span));
  search.row_words = row_words(search.span_words, static_cast<int64_t>(teeth.words_per_row));
  search.row_bits = last.right + teeth.width;
  const int64_t last_tooth_row = teeth.key_rows[teeth.count - 1];
  search.ring_rows = static_cast<std::size_t>(last_tooth_row) + 1;
  if (!make_storage(search)) return std::nullopt;
  plan_windows(search, choices.runs);

  const uint64_t past_span = span % word_bits == 0 ? 0 : ~uint64_t{0} << (span % word_bits);
  for (int64_t j = start; j <= last.down + last_tooth_row; ++j) {
    if (j <= last.down) open_row_offset(search, j, past_span);
    pack_lock_row(search, lock, j);
    add_lock_row(search, j);
    const int64_t complete = j - last_tooth_row;
    if (complete < start) continue;
    if (const std::optional<Fit> fit = first_open_column(search, complete))
      return Searched{.fit = fit, .work = search.work};
    // The row offsets after this one are searched afresh by whoever goes on.
    if (search.work > work_limit && complete < last.down)
      return Searched{.fit = std::nullopt, .next_down = complete + 1, .work = search.work};
  }
  return Searched{.fit = std::nullopt, .next_down = last.down + 1, .work = search.work};
}
