// Rows of cells as rows of bits, 64 to a word, bit 0 of word 0 the leftmost
// cell: packing lock rows, testing a row of teeth against one, and shifting
// whole rows, all on any byte order.
//
// Performance-critical, the search's innermost loops: benchmark before
// changing, with the commands at the top of search.cc.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int64_t word_bits = 64;

inline std::size_t words_for(int64_t bits) {
  return static_cast<std::size_t>((bits + word_bits - 1) / word_bits);
}

// The word that holds bit `bit`, also for bits before the first (C++20
// shifts a negative value arithmetically).
inline int64_t word_of(int64_t bit) { return bit >> 6; }

// The 64 bits of the row from bit `bit` of `low` on, the rest taken from
// `high`, the next word: a funnel shift (x86's SHRD), for 0 < bit < 64.
// Example, 8-bit words and bit 3: low 0b10110'010, high 0b00000'101 give
// 0b101'10110.
inline uint64_t funnel_shift(uint64_t low, uint64_t high, int bit) {
  assert(bit > 0 && bit < word_bits);
  return (low >> bit) | (high << (word_bits - bit));
}

// Bit b set for each of eight cells b that is solid (not 0).
inline uint64_t solid_bits_of_eight(const int32_t* cells) {
  return uint64_t{cells[0] != 0} | uint64_t{cells[1] != 0} << 1 | uint64_t{cells[2] != 0} << 2 |
         uint64_t{cells[3] != 0} << 3 | uint64_t{cells[4] != 0} << 4 | uint64_t{cells[5] != 0} << 5 |
         uint64_t{cells[6] != 0} << 6 | uint64_t{cells[7] != 0} << 7;
}

// Lock cells [first, first + bits) of one row as a mask of solid cells: a
// whole word eight cells at a time, in loops of fixed length that the
// compiler lays out straight, and the cells past the last whole word one by
// one.
inline void pack_solid(const int32_t* row, int64_t first, int64_t bits, uint64_t* mask) {
  assert(first >= 0 && bits >= 0);
  const int32_t* cells = row + first;
  const std::size_t whole = static_cast<std::size_t>(bits / word_bits);
  for (std::size_t w = 0; w < whole; ++w) {
    const int32_t* word_cells = cells + w * word_bits;
    uint64_t solid = 0;
    for (int b = 0; b < word_bits; b += 8) solid |= solid_bits_of_eight(word_cells + b) << b;
    mask[w] = solid;
  }
  if (bits % word_bits == 0) return;
  const int32_t* word_cells = cells + whole * word_bits;
  uint64_t solid = 0;
  for (int64_t b = 0; b < bits % word_bits; ++b) solid |= uint64_t{word_cells[b] != 0} << b;
  mask[whole] = solid;
}

// The first of words [first, end) of a row of teeth laid from mask bit
// first_col on that meets a solid cell, or end when none does; reads one
// word past the teeth's last. first_col is never negative: plain shifts
// stand for / and %.
inline uint32_t first_clash(const uint64_t* solid_row, const uint64_t* tooth_row, uint32_t first,
                            uint32_t end, int64_t first_col) {
  assert(first_col >= 0 && first <= end);
  const uint64_t* solid = solid_row + (static_cast<uint64_t>(first_col) >> 6);
  const int shift = static_cast<int>(first_col & 63);
  if (shift == 0) {
    for (uint32_t w = first; w < end; ++w)
      if (solid[w] & tooth_row[w]) return w;
    return end;
  }
  for (uint32_t w = first; w < end; ++w)
    if (funnel_shift(solid[w], solid[w + 1], shift) & tooth_row[w]) return w;
  return end;
}

// Whether words [first, end) of a row of teeth laid from mask bit first_col
// on meet a solid cell.
inline bool clashes(const uint64_t* solid_row, const uint64_t* tooth_row, uint32_t first, uint32_t end,
                    int64_t first_col) {
  return first_clash(solid_row, tooth_row, first, end, first_col) != end;
}

// Bits [from, from + 64) of a mask of n words, zero outside it.
inline uint64_t bits_at(const uint64_t* mask, int64_t n, int64_t from) {
  const int64_t q = word_of(from);
  const int b = static_cast<int>(from - q * word_bits);
  const uint64_t low = q >= 0 && q < n ? mask[q] : 0;
  if (b == 0) return low;
  const uint64_t high = q + 1 >= 0 && q + 1 < n ? mask[q + 1] : 0;
  return funnel_shift(low, high, b);
}

// Bit x of into, for x below 64 into_words, takes bit x - shift of from.
inline void or_shifted(uint64_t* __restrict into, int64_t into_words, const uint64_t* __restrict from,
                       int64_t from_words, int64_t shift) {
  assert(into_words >= 0 && from_words >= 0);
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
      for (; w < middle_end; ++w) into[w] |= funnel_shift(low[w], low[w + 1], bit);
    }
  }
  for (; w <= last; ++w) into[w] |= bits_at(from, from_words, w * word_bits - shift);
}

// Bit x of into, for x below 64 words, takes bit x + offset of a packed lock
// row: within the row for any offset below the tooth width.
inline void or_from_row(uint64_t* __restrict into, int64_t words, const uint64_t* __restrict row,
                        int64_t offset) {
  assert(offset >= 0 && words >= 0);
  const uint64_t* from = row + (offset >> 6);
  const int bit = static_cast<int>(offset & 63);
  if (bit == 0) {
    for (int64_t w = 0; w < words; ++w) into[w] |= from[w];
  } else {
    for (int64_t w = 0; w < words; ++w) into[w] |= funnel_shift(from[w], from[w + 1], bit);
  }
}

// A word in little-endian byte order and back: a row kept so can be read
// from any byte on as the row shifted by whole bytes. The same on both ways,
// and nothing at all on a little-endian machine.
inline uint64_t little_endian(uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return word;
  } else {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= (word >> (8 * i) & 0xff) << (56 - 8 * i);
    return swapped;
  }
}

// The word whose first byte is at `bytes`, of a row kept in little-endian
// byte order.
inline uint64_t load_little_endian(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return little_endian(word);
}
