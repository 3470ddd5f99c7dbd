// The word operations on rows of bits, against the same done a bit at a time:
// every shift from -130 to 130 over rows of one to three words, and rows
// that are empty, full, one bit, and random.
#include "core/search/bit_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Row = std::vector<uint64_t>;

// Bit `bit` of a row, 0 outside it.
bool bit_of(const Row& row, int64_t bit) {
  // A negative bit has to be turned away before the division: -1 / 64 is 0 in C++, so it would
  // pick word 0 and then shift by a negative count, which is undefined.
  if (bit < 0 || bit >= static_cast<int64_t>(row.size()) * word_bits) return false;
  // Bit 70 is bit 6 of word 1, so bit 0 of a row is the lowest bit of its first word.
  return (row[static_cast<std::size_t>(bit / word_bits)] >> (bit % word_bits) & 1) != 0;
}

// Unlike bit_of, this has no range test, so the caller must keep `bit` inside the row. The bits
// already set stay.
void set_bit(Row& row, int64_t bit) {
  row[static_cast<std::size_t>(bit / word_bits)] |= uint64_t{1} << (bit % word_bits);
}

// Lowest bit first, the reverse of how a binary number is written, so a character's position in a
// failure message is its bit index.
std::string shown(const Row& row) {
  std::string text;
  for (int64_t b = 0; b < static_cast<int64_t>(row.size()) * word_bits; ++b)
    text += bit_of(row, b) ? '1' : '0';
  return text;
}

// The rows every operation is tried on, named for the failure messages.
struct NamedRow {
  std::string name;
  Row row;
};

// The seed depends on the size alone, so each call with the same size gives the same rows and a
// failure can be repeated.
std::vector<NamedRow> rows_of(std::size_t words) {
  std::mt19937_64 random(words * 7919);
  std::vector<NamedRow> rows;
  rows.push_back({"empty", Row(words, 0)});
  rows.push_back({"full", Row(words, ~uint64_t{0})});
  Row first(words, 0), last(words, 0), edges(words, 0);
  set_bit(first, 0);
  set_bit(last, static_cast<int64_t>(words) * word_bits - 1);
  // For two words this sets bits 0, 63, 64 and 127, the ones on either side of a word boundary,
  // where a shift off by one shows.
  for (std::size_t w = 0; w < words; ++w) edges[w] = uint64_t{1} | uint64_t{1} << 63;
  rows.push_back({"first bit", first});
  rows.push_back({"last bit", last});
  rows.push_back({"word edges", edges});
  for (int i = 0; i < 3; ++i) {
    Row random_row(words);
    for (uint64_t& word : random_row) word = random();
    rows.push_back({"random " + std::to_string(i), random_row});
  }
  return rows;
}

// `shift` is whatever position the caller varies: a window's start, an offset and a first column
// are printed under that name too.
std::string where(const NamedRow& row, std::size_t words, int64_t shift) {
  return row.name + " row of " + std::to_string(words) + " words, shift " + std::to_string(shift);
}

// With a shift of 5, bits 0 to 58 of the result come from bits 5 to 63 of the first word and bits
// 59 to 63 from bits 0 to 4 of the second. Shifts of 0 and 64 break the precondition and are left
// to the death test.
TEST(BitRows, FunnelShiftTakesTheNextWordsLowBits) {
  for (const NamedRow& named : rows_of(2))
    for (int bit = 1; bit < 64; ++bit) {
      Row want(1, 0);
      for (int64_t b = 0; b < word_bits; ++b)
        if (bit_of(named.row, b + bit)) set_bit(want, b);
      EXPECT_EQ(shown(Row{funnel_shift(named.row[0], named.row[1], bit)}), shown(want))
          << where(named, 2, bit);
    }
}

TEST(BitRows, BitsAtReadsAnyWindowZeroOutside) {
  for (std::size_t words = 1; words <= 3; ++words)
    for (const NamedRow& named : rows_of(words))
      for (int64_t from = -130; from <= 130; ++from) {
        // From -3, bits 0 to 2 of the window lie before the row and stay 0, and the row's bit 0
        // lands at bit 3. At -130 the whole window lies before it.
        Row want(1, 0);
        for (int64_t b = 0; b < word_bits; ++b)
          if (bit_of(named.row, from + b)) set_bit(want, b);
        EXPECT_EQ(shown(Row{bits_at(named.row.data(), static_cast<int64_t>(words), from)}), shown(want))
            << where(named, words, from);
      }
}

// A positive shift moves bits up: at 3, the source's bit 0 lands on bit 3. The two lengths vary
// apart, so bits also fall off either end of a destination shorter or longer than the source.
TEST(BitRows, OrShiftedTakesEachBitFromShiftBefore) {
  for (std::size_t words = 1; words <= 3; ++words)
    for (std::size_t into_words = 1; into_words <= 3; ++into_words)
      for (const NamedRow& named : rows_of(words))
        for (int64_t shift = -130; shift <= 130; ++shift) {
          // Into a row that already has bits, which must stay.
          Row into(into_words, 0);
          set_bit(into, static_cast<int64_t>(into_words) * word_bits / 2);
          Row want = into;
          for (int64_t x = 0; x < static_cast<int64_t>(into_words) * word_bits; ++x)
            if (bit_of(named.row, x - shift)) set_bit(want, x);
          or_shifted(into.data(), static_cast<int64_t>(into_words), named.row.data(),
                     static_cast<int64_t>(words), shift);
          EXPECT_EQ(shown(into), shown(want))
              << where(named, words, shift) << ", into " << into_words << " words";
        }
}

// The call passes no length for the source row, so the row must reach far enough itself. For three
// words at offset 130 the last bit wanted is 321, in word 5 of the seven there.
TEST(BitRows, OrFromRowTakesEachBitFromOffsetOn) {
  for (std::size_t words = 1; words <= 3; ++words)
    for (const NamedRow& named : rows_of(words + 4))
      for (int64_t offset = 0; offset <= 130; ++offset) {
        Row into(words, 0);
        // Set before `want` is copied, so a plain store in place of the OR fails wherever the
        // source has a 0 for bit 1.
        set_bit(into, 1);
        Row want = into;
        for (int64_t x = 0; x < static_cast<int64_t>(words) * word_bits; ++x)
          if (bit_of(named.row, x + offset)) set_bit(want, x);
        or_from_row(into.data(), static_cast<int64_t>(words), named.row.data(), offset);
        EXPECT_EQ(shown(into), shown(want)) << where(named, words, offset);
      }
}

TEST(BitRows, ClashesWhereATeethBitMeetsASolidOne) {
  // Teeth of one to three words, laid from column 0 to 130 of a solid row
  // long enough to read a word past them.
  for (std::size_t words = 1; words <= 3; ++words) {
    const std::vector<NamedRow> solid_rows = rows_of(words + 4);
    for (const NamedRow& teeth : rows_of(words))
      for (const NamedRow& solid : solid_rows)
        for (int64_t first_col = 0; first_col <= 130; ++first_col)
          for (uint32_t first = 0; first < words; ++first)
            for (uint32_t end = first + 1; end <= words; ++end) {
              // Only teeth words from `first` up to but not including `end` count. With words 1 to
              // 2 at column 10, teeth bits 64 to 127 are held against solid bits 74 to 137, and a
              // meeting outside them must not give true.
              bool want = false;
              for (int64_t b = first * word_bits; b < end * word_bits; ++b)
                want = want || (bit_of(teeth.row, b) && bit_of(solid.row, first_col + b));
              EXPECT_EQ(clashes(solid.row.data(), teeth.row.data(), first, end, first_col), want)
                  << "teeth " << where(teeth, words, first_col) << ", solid " << solid.name << ", words "
                  << first << " to " << end;
            }
  }
}

TEST(BitRows, PackSolidSetsABitForEveryCellOtherThanZero) {
  std::mt19937 random(130);
  // The last start, 40, and the longest run, 192, end exactly on the last of the 232 cells.
  std::vector<int32_t> cells(3 * 64 + 40);
  // INT32_MIN has just its top bit set and -1 is negative, so a test of the low bits or of the
  // sign alone would miss a cell. The 7 below must match the number of entries.
  const int32_t values[] = {0, 0, 1, -1, 2, INT32_MIN, INT32_MAX};
  for (int32_t& cell : cells) cell = values[random() % 7];
  for (int64_t first = 0; first <= 40; ++first)
    for (int64_t bits = 1; bits <= 3 * 64; ++bits) {
      // Words past the last hold junk that must be overwritten with zeros.
      Row mask(words_for(bits), ~uint64_t{0});
      Row want(words_for(bits), 0);
      for (int64_t c = 0; c < bits; ++c)
        if (cells[static_cast<std::size_t>(first + c)] != 0) set_bit(want, c);
      pack_solid(cells.data(), first, bits, mask.data());
      EXPECT_EQ(shown(mask), shown(want)) << "cells " << first << " on, " << bits << " bits";
    }
}

// Each precondition of the word operations, broken alone: the whole
// assertion is matched, so that one half of it taken away fails here too.
TEST(BitRowsDeathTest, PreconditionsStopACheckedBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the assertions are compiled out of this build";
#endif
  const int32_t cells[8] = {};
  uint64_t into[4] = {}, from[4] = {};
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* assertion;
  };
  // EXPECT_DEATH searches the child's error output for these as patterns, so they must follow the
  // spelling of the assertions: rewording one there means changing it here.
  const char* funnel = "bit > 0 && bit < word_bits";
  const char* packing = "first >= 0 && bits >= 0";
  const char* clash = "first_col >= 0 && first <= end";
  const char* shifted = "into_words >= 0 && from_words >= 0";
  const char* from_row = "offset >= 0 && words >= 0";
  const Case cases[] = {
      {"a funnel shift by 0", [] { (void)funnel_shift(1, 2, 0); }, funnel},
      {"a funnel shift by a whole word", [] { (void)funnel_shift(1, 2, 64); }, funnel},
      {"a funnel shift by less than 0", [] { (void)funnel_shift(1, 2, -1); }, funnel},
      {"packing from a cell before the row", [&] { pack_solid(cells, -1, 4, into); }, packing},
      {"packing fewer than no cells", [&] { pack_solid(cells, 0, -1, into); }, packing},
      {"a row of teeth laid before the mask's first cell", [&] { (void)clashes(from, into, 0, 1, -1); },
       clash},
      {"tooth words that end before they begin", [&] { (void)clashes(from, into, 2, 1, 0); }, clash},
      {"an OR into fewer than no words", [&] { or_shifted(into, -1, from, 1, 0); }, shifted},
      {"an OR from fewer than no words", [&] { or_shifted(into, 1, from, -1, 0); }, shifted},
      {"an OR from a bit before the lock row", [&] { or_from_row(into, 1, from, -1); }, from_row},
      {"an OR of fewer than no words from a lock row", [&] { or_from_row(into, -1, from, 0); }, from_row},
  };
  // Each call runs in a child process, so an abort ends that child and the loop goes on to the
  // next case.
  for (const Case& c : cases) EXPECT_DEATH(c.call(), c.assertion) << c.name;
}

}  // namespace
