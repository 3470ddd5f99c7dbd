// Packing the key: its teeth as masks, read through the turn of each
// orientation with no turned copy made.
#include <algorithm>
#include <type_traits>

#include "core/search/bit_rows.h"
#include "core/search/key_masks.h"  // pack_teeth, declared with the patterns

namespace {

// The box around the teeth of a key of `rows` x `cols` cells read through
// cell(k, l): the number of rows holding a tooth, and the first and last
// tooth columns. Each row is read from the left to its first tooth, and
// from the right only while it could move the last column.
template <typename Cell>
void find_tooth_box(int32_t rows, int32_t cols, const Cell& cell, Teeth& teeth, int32_t& last_col) {
  int32_t first_col = cols;
  last_col = -1;
  for (int32_t k = 0; k < rows; ++k) {
    int32_t first = 0;
    while (first < cols && cell(k, first) != 1) ++first;
    if (first >= cols) continue;
    ++teeth.count;
    first_col = std::min(first_col, first);
    int32_t last = cols - 1;
    while (last > last_col && last > first && cell(k, last) != 1) --last;
    last_col = std::max(last_col, last);
  }
  teeth.first_col = first_col;
}

// The rows holding a tooth as masks, into storage made for them: each word
// gathered in a register, a bit a cell, with no branch on the cells.
template <typename Cell>
void pack_tooth_rows(int32_t rows, const Cell& cell, Teeth& teeth, int32_t last_col) {
  const int32_t first_col = teeth.first_col;
  const int32_t width = last_col - first_col + 1;
  std::size_t i = 0;
  // A row with no tooth leaves its zeros to the next: stop once every row
  // with one is in.
  for (int32_t k = 0; k < rows && i < teeth.count; ++k) {
    uint64_t* mask = &teeth.masks[i * teeth.words_per_row];
    uint64_t any = 0;
    for (std::size_t w = 0; w < teeth.words_per_row; ++w) {
      const int32_t from = first_col + static_cast<int32_t>(w * word_bits);
      const int32_t bits = std::min<int32_t>(word_bits, width - static_cast<int32_t>(w * word_bits));
      uint64_t word = 0;
      for (int32_t b = 0; b < bits; ++b) word |= uint64_t{cell(k, from + b) == 1} << b;
      mask[w] = word;
      any |= word;
    }
    if (any == 0) continue;
    teeth.key_rows[i] = k;
    uint32_t first = 0, end = static_cast<uint32_t>(teeth.words_per_row);
    while (mask[first] == 0) ++first;
    while (mask[end - 1] == 0) --end;
    teeth.first_word[i] = first;
    teeth.end_word[i] = end;
    ++i;
  }
}

// The teeth of the key read through cell(k, l): the key as entered or
// turned, with no turned copy made.
template <typename Cell>
bool pack_teeth_of(int32_t rows, int32_t cols, const Cell& cell, Teeth& teeth, int64_t storage_left) {
  int32_t last_col = -1;
  find_tooth_box(rows, cols, cell, teeth, last_col);
  // A size of 0 or less has no cells to read.
  teeth.steps = int64_t{std::max(rows, 0)} * std::max(cols, 0);
  if (teeth.count == 0) return true;
  teeth.width = last_col - teeth.first_col + 1;
  teeth.words_per_row = words_for(teeth.width);
  const int64_t storage = static_cast<int64_t>(
      teeth.count * (sizeof(int32_t) + 2 * sizeof(uint32_t) + teeth.words_per_row * sizeof(uint64_t)));
  if (storage > storage_left) {
    teeth.storage = storage;
    return false;
  }
  teeth.key_rows = zeroed_storage<int32_t>(teeth.count);
  teeth.masks = zeroed_storage<uint64_t>(teeth.count * teeth.words_per_row);
  teeth.first_word = zeroed_storage<uint32_t>(teeth.count);
  teeth.end_word = zeroed_storage<uint32_t>(teeth.count);
  if (!teeth.key_rows || !teeth.masks || !teeth.first_word || !teeth.end_word) return false;
  teeth.storage = storage;
  pack_tooth_rows(rows, cell, teeth, last_col);
  // The rows' cells in the box, and the words of each mask looked through.
  teeth.steps += int64_t{rows} * teeth.width + 2 * static_cast<int64_t>(teeth.count * teeth.words_per_row);
  return true;
}

}  // namespace

bool pack_teeth(const Matrix& key, Orientation turn, Teeth& teeth, int64_t storage_left) {
  const int32_t rows = turned_rows(key, turn);
  const int32_t cols = turned_cols(key, turn);
  // The turn chosen once, not at every cell: turned_cell with a constant
  // turn is a plain index.
  auto pack_as = [&](auto turn_constant) {
    return pack_teeth_of(
        rows, cols, [&](int32_t i, int32_t j) { return turned_cell(key, turn_constant.value, i, j); }, teeth,
        storage_left);
  };
  switch (turn) {
    case Orientation::turned_90:
      return pack_as(std::integral_constant<Orientation, Orientation::turned_90>{});
    case Orientation::turned_180:
      return pack_as(std::integral_constant<Orientation, Orientation::turned_180>{});
    case Orientation::turned_270:
      return pack_as(std::integral_constant<Orientation, Orientation::turned_270>{});
    default:
      return pack_as(std::integral_constant<Orientation, Orientation::as_entered>{});
  }
}
