// The fit search, on bit masks: a lock row becomes a mask of its solid cells
// and a key row a mask of its teeth, so one AND tests 64 cells at once.
//
// Cost, in word operations, for a lock of R rows and L words a row, a key
// whose teeth span h rows and w columns, N placements over P row offsets and
// W words over the column offsets: at most 32 R (L + 1) + 2 N (w/64 + 5)
// placement by placement, then at most R 256 (W + w/64 + 2) + P h (w/8 + 3) W
// a row offset at a time; each lock row is packed once in each.
//
// Why: placement by placement, each test starts at the key row that blocked
// the last one, which blocks again in runs of solid; that is fast on most
// locks but unbounded against a lock built to move the blocking row, so once
// the tests pass their budget (two row tests a placement on average, after a
// start) the rest is searched a row offset at a time. There the column
// offsets of row offset d that clash are the OR over tooth rows k of lock row
// d + k "dilated" by key row k (the lock row shifted by each of its teeth); a
// dilation costs at most w/8 W through a table of the lock row dilated by
// every 8-bit pattern of teeth, made at most once a lock row, and less for a
// lone tooth, few open offsets, few solid cells or long runs of teeth. Equal
// key rows share one dilation, so do equal lock rows one after another, and a
// row offset is dropped once none of its column offsets is open. A key of so
// few distinct rows that this search costs less, even with no row offset
// dropped, than one row test a placement is searched this way from the start.
#include "core/search.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/storage.h"

namespace {

constexpr int64_t word_bits = 64;

// The last row and column offsets. 64-bit: a negative key size can push
// either past INT32_MAX, and the other may be negative.
struct LastOffsets {
  int64_t down;
  int64_t right;
};

LastOffsets last_offsets(const Matrix& lock, const Matrix& key) {
  return {int64_t{lock.rows} - key.rows, int64_t{lock.cols} - key.cols};
}

// Checked before any loop: with one range negative the other can run to 2^32.
bool has_placements(LastOffsets last) { return last.down >= 0 && last.right >= 0; }

std::size_t words_for(int64_t bits) { return static_cast<std::size_t>((bits + word_bits - 1) / word_bits); }

// The word that holds bit `bit`, also for bits before the first (C++20
// shifts a negative value arithmetically).
int64_t word_of(int64_t bit) { return bit >> 6; }

// The key cut down to the box around its teeth: only rows holding a tooth,
// each as a mask whose bit 0 is the leftmost tooth column.
struct Teeth {
  std::size_t count = 0;
  Storage<int32_t> key_rows;  // the rows holding a tooth, top to bottom
  Storage<uint64_t> masks;    // count x words_per_row
  std::size_t words_per_row = 0;
  // Per row, the words of its mask from the first to the last holding a
  // tooth: a test reads only those.
  Storage<uint32_t> first_word, end_word;
  int32_t first_col = 0;
  int32_t width = 0;
};

// False when the masks' storage cannot be had.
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
      mask[(l - first_col) / word_bits] |= uint64_t{1} << ((l - first_col) % word_bits);
    }
    if (!has_tooth) continue;
    teeth.key_rows[i] = k;
    uint32_t first = 0, end = static_cast<uint32_t>(teeth.words_per_row);
    while (mask[first] == 0) ++first;
    while (mask[end - 1] == 0) --end;
    teeth.first_word[i] = first;
    teeth.end_word[i] = end;
    ++i;
  }
  return true;
}

// Lock cells [first, first + bits) of one row as a mask of solid cells.
void pack_solid(const int32_t* row, int64_t first, int64_t bits, uint64_t* mask) {
  for (std::size_t w = 0; w < words_for(bits); ++w) {
    const int64_t begin = static_cast<int64_t>(w) * word_bits;
    const int64_t end = begin + word_bits < bits ? begin + word_bits : bits;
    uint64_t solid = 0;
    for (int64_t c = begin; c < end; ++c) solid |= uint64_t{row[first + c] != 0} << (c - begin);
    mask[w] = solid;
  }
}

// Whether words [first, end) of a row of teeth laid from mask bit first_col
// on meet a solid cell; reads one word past the teeth's last.
bool clashes(const uint64_t* solid_row, const uint64_t* tooth_row, uint32_t first, uint32_t end,
             int64_t first_col) {
  // first_col is never negative: plain shifts stand for / and %.
  const uint64_t* solid = solid_row + (static_cast<uint64_t>(first_col) >> 6);
  const int shift = static_cast<int>(first_col & 63);
  if (shift == 0) {
    for (uint32_t w = first; w < end; ++w)
      if (solid[w] & tooth_row[w]) return true;
    return false;
  }
  for (uint32_t w = first; w < end; ++w) {
    const uint64_t under = (solid[w] >> shift) | (solid[w + 1] << (word_bits - shift));
    if (under & tooth_row[w]) return true;
  }
  return false;
}

// ---- Placement by placement, within a budget ----

// The masks of the lock rows under the key at the current row offset, in a
// ring: lock row r sits in slot r % rows, so moving down packs one new row.
struct SolidWindow {
  std::size_t rows = 0;
  // One spare zero word past each row: a test that straddles a word boundary
  // may read one word beyond the row's last cell.
  std::size_t words_per_row = 0;
  Storage<uint64_t> masks;
};

void pack_solid_row(const Matrix& lock, SolidWindow& window, int32_t lock_row) {
  pack_solid(matrix_row(lock, lock_row), 0, lock.cols,
             &window.masks[static_cast<std::size_t>(lock_row) % window.rows * window.words_per_row]);
}

struct Progress {
  bool done = false;  // the result is known
  Placement placement;
  int32_t next_down = 0;  // else: the row offset to go on from
};

Progress search_by_placements(const Matrix& lock, const Teeth& teeth, LastOffsets last, int64_t budget) {
  SolidWindow window;
  window.rows = static_cast<std::size_t>(teeth.key_rows[teeth.count - 1]) + 1;
  window.words_per_row = words_for(lock.cols) + 1;
  window.masks = zeroed_storage<uint64_t>(window.rows * window.words_per_row);
  if (!window.masks) return {};
  const int32_t window_rows = static_cast<int32_t>(window.rows);
  for (int32_t r = 0; r + 1 < window_rows; ++r) pack_solid_row(lock, window, r);

  // A row test costs the words of its teeth and a few more to set up. The
  // budget grows by two row tests of average cost a placement: a search that
  // needs no more than that goes on to the end.
  constexpr int64_t test_cost = 4;
  int64_t all_tests = 0;
  for (std::size_t i = 0; i < teeth.count; ++i)
    all_tests += teeth.end_word[i] - teeth.first_word[i] + test_cost;
  const int64_t per_placement =
      2 * ((all_tests + static_cast<int64_t>(teeth.count) - 1) / static_cast<int64_t>(teeth.count));
  int64_t work = 0;
  std::size_t blocking = 0;
  for (int32_t down = 0; down <= last.down; ++down) {
    pack_solid_row(lock, window, down + window_rows - 1);
    work += static_cast<int64_t>(window.words_per_row);
    const std::size_t top_slot = static_cast<std::size_t>(down) % window.rows;
    for (int32_t right = 0; right <= last.right; ++right) {
      if (work > budget) return {false, {}, down};
      budget += per_placement;
      const int64_t first_col = int64_t{right} + teeth.first_col;
      std::size_t i = blocking;
      std::size_t tested = 0;
      for (; tested < teeth.count; ++tested) {
        std::size_t slot = top_slot + static_cast<std::size_t>(teeth.key_rows[i]);
        if (slot >= window.rows) slot -= window.rows;
        work += teeth.end_word[i] - teeth.first_word[i] + test_cost;
        if (clashes(&window.masks[slot * window.words_per_row], &teeth.masks[i * teeth.words_per_row],
                    teeth.first_word[i], teeth.end_word[i], first_col))
          break;
        i = i + 1 == teeth.count ? 0 : i + 1;
      }
      if (tested == teeth.count) return {true, {right, down}, 0};
      blocking = i;
    }
  }
  return {true, {}, 0};
}

// ---- A row offset at a time ----

// Bits [from, from + 64) of a mask of n words, zero outside it.
uint64_t bits_at(const uint64_t* mask, int64_t n, int64_t from) {
  const int64_t q = word_of(from);
  const int b = static_cast<int>(from - q * word_bits);
  const uint64_t low = q >= 0 && q < n ? mask[q] : 0;
  if (b == 0) return low;
  const uint64_t high = q + 1 >= 0 && q + 1 < n ? mask[q + 1] : 0;
  return (low >> b) | (high << (word_bits - b));
}

// Bit x of into, for x below 64 into_words, takes bit x - shift of from.
void or_shifted(uint64_t* __restrict into, int64_t into_words, const uint64_t* __restrict from,
                int64_t from_words, int64_t shift) {
  const int64_t first = std::max<int64_t>(0, word_of(shift));
  const int64_t last = std::min(into_words - 1, word_of(from_words * word_bits + shift - 1));
  if (first > last) return;
  // Word w takes from words q and q + 1, q = w + step, at a fixed bit offset.
  const int64_t step = word_of(-shift);
  const int bit = static_cast<int>(-shift - step * word_bits);
  // Edge words, where q or q + 1 lies outside `from`, go through bits_at.
  const int64_t middle = std::max(first, -step);
  const int64_t middle_end = std::min(last + 1, from_words - step - (bit != 0));
  int64_t w = first;
  for (; w < middle && w <= last; ++w) into[w] |= bits_at(from, from_words, w * word_bits - shift);
  if (w < middle_end) {
    const uint64_t* low = from + step;
    if (bit == 0) {
      for (; w < middle_end; ++w) into[w] |= low[w];
    } else {
      for (; w < middle_end; ++w) into[w] |= (low[w] >> bit) | (low[w + 1] << (word_bits - bit));
    }
  }
  for (; w <= last; ++w) into[w] |= bits_at(from, from_words, w * word_bits - shift);
}

// Bit x of into, for x below 64 words, takes bit x + offset of a packed lock
// row: within the row for any offset below the tooth width.
void or_from_row(uint64_t* __restrict into, int64_t words, const uint64_t* __restrict row, int64_t offset) {
  const uint64_t* from = row + (offset >> 6);
  const int bit = static_cast<int>(offset & 63);
  if (bit == 0) {
    for (int64_t w = 0; w < words; ++w) into[w] |= from[w];
  } else {
    for (int64_t w = 0; w < words; ++w) into[w] |= (from[w] >> bit) | (from[w + 1] << (word_bits - bit));
  }
}

uint64_t load_word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// One distinct tooth row, and the key rows that have it.
struct Pattern {
  const uint64_t* mask = nullptr;
  std::size_t first_member = 0, member_end = 0;   // into Patterns::members
  std::size_t first_byte = 0, byte_count = 0;     // its nonzero mask bytes
  std::size_t first_run = 0, run_count = 0;       // its runs of teeth
  int64_t run_steps = 0;                          // shifts that dilate by its runs
  uint32_t first_word = 0, end_word = 0;          // of the mask that hold teeth
  uint32_t first_reversed = 0, end_reversed = 0;  // the same for the reversed mask
  std::size_t reversed_at = 0;                    // into Patterns::reversed
  int32_t lone_tooth = -1;                        // its column when it has one tooth only
};

struct Patterns {
  std::size_t count = 0;
  Storage<Pattern> list;
  Storage<uint32_t> members;     // tooth row indices, grouped by pattern, top to bottom
  Storage<int32_t> member_rows;  // their key rows
  Storage<uint64_t> reversed;    // count x tooth words, bit i = tooth width - 1 - i
  Storage<uint32_t> byte_index;
  Storage<uint8_t> byte_value;
  Storage<int32_t> run_start, run_length;
};

bool less_mask(const uint64_t* a, const uint64_t* b, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w)
    if (a[w] != b[w]) return a[w] < b[w];
  return false;
}

bool find_patterns(const Teeth& teeth, Patterns& p) {
  const std::size_t words = teeth.words_per_row;
  p.members = zeroed_storage<uint32_t>(teeth.count);
  p.member_rows = zeroed_storage<int32_t>(teeth.count);
  if (!p.members || !p.member_rows) return false;
  for (std::size_t i = 0; i < teeth.count; ++i) p.members[i] = static_cast<uint32_t>(i);
  const uint64_t* masks = teeth.masks.get();
  std::sort(p.members.get(), p.members.get() + teeth.count, [&](uint32_t a, uint32_t b) {
    if (less_mask(&masks[a * words], &masks[b * words], words)) return true;
    if (less_mask(&masks[b * words], &masks[a * words], words)) return false;
    return a < b;
  });
  for (std::size_t i = 0; i < teeth.count; ++i)
    p.count += i == 0 || std::memcmp(&masks[p.members[i] * words], &masks[p.members[i - 1] * words],
                                     words * sizeof(uint64_t)) != 0;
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
    return p.members[a.first_member] < p.members[b.first_member];
  });
  return true;
}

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
  int64_t entries_version = -1;  // the version some table entries were made for
  int64_t entry_version[256];    // per entry, the version it was made for
  // Per pattern, its last dilation and the version it was made for; none
  // when the storage cannot be had.
  Storage<uint64_t> kept;
  Storage<int64_t> kept_version;
};

// Each 8-bit pattern q of teeth: the lock row dilated by it, byte-addressable.
// Entries are made when first asked for in a lock row, each from two made
// before it: a key of few teeth to a byte needs few of them.
const uint8_t* table_entry(RowSearch& s, int q) {
  const int64_t n = s.row_words;
  uint64_t* entry = &s.table[static_cast<std::size_t>(q * n)];
  if (s.entry_version[static_cast<std::size_t>(q)] != s.row_version) {
    s.entry_version[static_cast<std::size_t>(q)] = s.row_version;
    if ((q & (q - 1)) == 0) {
      const int b = std::countr_zero(static_cast<unsigned>(q));
      for (int64_t w = 0; w < n; ++w) entry[w] = bits_at(s.solid.get(), n, w * word_bits + b);
    } else {
      const uint64_t* rest = reinterpret_cast<const uint64_t*>(table_entry(s, q & (q - 1)));
      const uint64_t* lowest = reinterpret_cast<const uint64_t*>(table_entry(s, q & -q));
      for (int64_t w = 0; w < n; ++w) entry[w] = rest[w] | lowest[w];
    }
  }
  return reinterpret_cast<const uint8_t*>(entry);
}

// ORs the lock row dilated by the pattern into `into`: bit r set when some
// tooth of the pattern at column offset r lies over a solid cell.
void dilate(RowSearch& s, const Pattern& pattern, RowMethod method, uint64_t* into) {
  const Patterns& p = s.patterns;
  if (method == RowMethod::each_solid_cell) {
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
      from[i] = table_entry(s, p.byte_value[b]) + p.byte_index[b];
    }
    // Four words at a time, kept in registers over all bytes of the pattern.
    int64_t w = 0;
    for (; w + 4 <= s.span_words; w += 4) {
      uint64_t a = 0, b = 0, c = 0, d = 0;
      const std::size_t at = static_cast<std::size_t>(w) * sizeof(uint64_t);
      for (std::size_t i = 0; i < count; ++i) {
        a |= load_word(from[i] + at);
        b |= load_word(from[i] + at + 8);
        c |= load_word(from[i] + at + 16);
        d |= load_word(from[i] + at + 24);
      }
      into[w] |= a;
      into[w + 1] |= b;
      into[w + 2] |= c;
      into[w + 3] |= d;
    }
    for (; w < s.span_words; ++w) {
      uint64_t a = 0;
      for (std::size_t i = 0; i < count; ++i)
        a |= load_word(from[i] + static_cast<std::size_t>(w) * sizeof(uint64_t));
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
      // Doubling, between two buffers: a run of length 2m is one of length m
      // and its copy m on.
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
  constexpr int64_t call_cost = 8;
  const int64_t table_share = 256 * s.row_words / static_cast<int64_t>(s.patterns.count);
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
            clash[w] |= (from[w] >> bit) | (from[w + 1] << (word_bits - bit));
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
      // Each shifted OR costs a few words' worth to set up.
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
      int64_t open_total = limit < 8 ? limit + 1 : 0;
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

// Falls back on the search by cells when its storage cannot be had.
Placement search_by_row_offsets(const Matrix& lock, const Matrix& key, const Teeth& teeth,
                                Patterns&& patterns, LastOffsets last, int64_t start, RowMethod forced) {
  RowSearch s;
  s.teeth = &teeth;
  s.patterns = static_cast<Patterns&&>(patterns);
  const int64_t span = last.right + 1;
  s.span_words = static_cast<int64_t>(words_for(span));
  s.row_words = s.span_words + static_cast<int64_t>(teeth.words_per_row) + 2;
  s.row_bits = last.right + teeth.width;
  const int64_t last_tooth_row = teeth.key_rows[teeth.count - 1];
  s.ring_rows = static_cast<std::size_t>(last_tooth_row) + 1;
  const std::size_t row_words = static_cast<std::size_t>(s.row_words);
  s.ring = zeroed_storage<uint64_t>(s.ring_rows * static_cast<std::size_t>(s.span_words));
  s.open = zeroed_storage<uint8_t>(s.ring_rows);
  s.live_slots = zeroed_storage<uint32_t>(teeth.count);
  s.solid = zeroed_storage<uint64_t>(row_words);
  s.dilated = zeroed_storage<uint64_t>(row_words);
  s.runs = zeroed_storage<uint64_t>(row_words);
  s.spare_run = zeroed_storage<uint64_t>(row_words);
  // Over very wide locks the table would be the largest storage of all; there
  // the runs of teeth stand in for it.
  constexpr std::size_t largest_table = std::size_t{4} << 20;
  if (256 * row_words * sizeof(uint64_t) <= largest_table)
    s.table = zeroed_storage<uint64_t>(256 * row_words);
  s.solid_cells = zeroed_storage<int32_t>(row_words * word_bits);
  s.byte_sources = zeroed_storage<const uint8_t*>(teeth.words_per_row * 8);
  std::fill(s.entry_version, s.entry_version + 256, int64_t{-1});
  s.previous_solid = zeroed_storage<uint64_t>(row_words);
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

// Whether the search a row offset at a time, even with no row offset dropped
// early, costs less than the least the search placement by placement can
// cost, one row test a placement. So it is for keys of few distinct rows,
// which share their dilations.
bool row_offsets_first(const Teeth& teeth, const Patterns& p, LastOffsets last, int32_t lock_rows) {
  const int64_t span_words = static_cast<int64_t>(words_for(last.right + 1));
  const int64_t row_words = span_words + static_cast<int64_t>(teeth.words_per_row) + 2;
  int64_t dilations = 0;
  for (std::size_t g = 0; g < p.count; ++g)
    dilations += std::min(static_cast<int64_t>(p.list[g].byte_count) * span_words,
                          p.list[g].run_steps * (row_words + 8));
  const int64_t by_row_offsets =
      dilations * lock_rows + (last.down + 1) * static_cast<int64_t>(teeth.count) * (2 * span_words + 8);
  int64_t cheapest_test = INT64_MAX;
  for (std::size_t i = 0; i < teeth.count; ++i)
    cheapest_test = std::min<int64_t>(cheapest_test, teeth.end_word[i] - teeth.first_word[i] + 4);
  return by_row_offsets < (last.down + 1) * (last.right + 1) * cheapest_test;
}

bool fits_by_cells(const Matrix& lock, const Matrix& key, int32_t down, int32_t right) {
  for (int32_t k = 0; k < key.rows; ++k) {
    const int32_t* teeth = matrix_row(key, k);
    const int32_t* solid = matrix_row(lock, down + k) + right;
    for (int32_t l = 0; l < key.cols; ++l)
      if (teeth[l] == 1 && solid[l] != 0) return false;
  }
  return true;
}

}  // namespace

Placement find_placement_by_cells(const Matrix& lock, const Matrix& key) {
  const LastOffsets last = last_offsets(lock, key);
  if (!has_placements(last)) return {};
  // A key with cells is no larger than the lock here, so the offsets fit in
  // 32 bits; a key without cells fits at the first placement.
  for (int64_t down = 0; down <= last.down; ++down)
    for (int64_t right = 0; right <= last.right; ++right)
      if (fits_by_cells(lock, key, static_cast<int32_t>(down), static_cast<int32_t>(right)))
        return {static_cast<int32_t>(right), static_cast<int32_t>(down)};
  return {};
}

Placement find_placement(const Matrix& lock, const Matrix& key) {
  return find_placement_tuned(lock, key, {});
}

Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning) {
  const LastOffsets last = last_offsets(lock, key);
  if (!has_placements(last)) return {};

  Teeth teeth;
  if (!pack_teeth(key, teeth)) return find_placement_by_cells(lock, key);
  if (teeth.count == 0) return {0, 0};

  // From here the key has a tooth, so both its sizes are at least 1 and both
  // last offsets lie below the lock's sizes.
  Patterns patterns;
  if (!find_patterns(teeth, patterns)) return find_placement_by_cells(lock, key);
  int64_t start = 0;
  if (tuning.budget >= 0 || !row_offsets_first(teeth, patterns, last, lock.rows)) {
    const int64_t budget = tuning.budget >= 0
                               ? tuning.budget
                               : 32 * int64_t{lock.rows} * static_cast<int64_t>(words_for(lock.cols) + 1);
    const Progress progress = search_by_placements(lock, teeth, last, budget);
    if (progress.done) return progress.placement;
    start = progress.next_down;
  }
  return search_by_row_offsets(lock, key, teeth, static_cast<Patterns&&>(patterns), last, start,
                               tuning.method);
}
