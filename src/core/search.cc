// The fit search, on bit masks: a lock row becomes a mask of its solid cells
// and a key row a mask of its teeth, so one AND tests 64 cells at once.
//
// Cost: at most placements x tooth rows x ceil(tooth width / 64) word ANDs; each lock row is packed once.
// Why: each test starts at the key row that blocked the last placement, which blocks again in runs of solid.
#include "core/search.h"

#include <cstddef>
#include <cstdint>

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

// The key cut down to the box around its teeth: only rows holding a tooth,
// each as a mask whose bit 0 is the leftmost tooth column.
struct Teeth {
  std::size_t count = 0;
  Storage<int32_t> key_rows;  // the rows holding a tooth, top to bottom
  Storage<uint64_t> masks;    // count x words_per_row
  std::size_t words_per_row = 0;
  int32_t first_col = 0;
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
  teeth.words_per_row = words_for(int64_t{last_col} - first_col + 1);
  teeth.key_rows = zeroed_storage<int32_t>(teeth.count);
  teeth.masks = zeroed_storage<uint64_t>(teeth.count * teeth.words_per_row);
  if (!teeth.key_rows || !teeth.masks) return false;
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
    if (has_tooth) teeth.key_rows[i++] = k;
  }
  return true;
}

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
  const int32_t* row = matrix_row(lock, lock_row);
  uint64_t* mask = &window.masks[static_cast<std::size_t>(lock_row) % window.rows * window.words_per_row];
  for (std::size_t w = 0; w + 1 < window.words_per_row; ++w) {
    const int64_t first = static_cast<int64_t>(w) * word_bits;
    const int64_t end = first + word_bits < lock.cols ? first + word_bits : lock.cols;
    uint64_t bits = 0;
    for (int64_t c = first; c < end; ++c) bits |= uint64_t{row[c] != 0} << (c - first);
    mask[w] = bits;
  }
}

// Whether a row of teeth laid from lock column first_col on meets a solid cell.
bool clashes(const uint64_t* solid_row, const uint64_t* tooth_row, std::size_t words, int64_t first_col) {
  const uint64_t* solid = solid_row + first_col / word_bits;
  const int shift = static_cast<int>(first_col % word_bits);
  if (shift == 0) {
    for (std::size_t w = 0; w < words; ++w)
      if (solid[w] & tooth_row[w]) return true;
    return false;
  }
  for (std::size_t w = 0; w < words; ++w) {
    const uint64_t under = (solid[w] >> shift) | (solid[w + 1] << (word_bits - shift));
    if (under & tooth_row[w]) return true;
  }
  return false;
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
  const LastOffsets last = last_offsets(lock, key);
  if (!has_placements(last)) return {};

  Teeth teeth;
  if (!pack_teeth(key, teeth)) return find_placement_by_cells(lock, key);
  if (teeth.count == 0) return {0, 0};

  // From here the key has a tooth, so both its sizes are at least 1 and both
  // last offsets lie below the lock's sizes.
  SolidWindow window;
  window.rows = static_cast<std::size_t>(teeth.key_rows[teeth.count - 1]) + 1;
  window.words_per_row = words_for(lock.cols) + 1;
  window.masks = zeroed_storage<uint64_t>(window.rows * window.words_per_row);
  if (!window.masks) return find_placement_by_cells(lock, key);
  const int32_t window_rows = static_cast<int32_t>(window.rows);
  for (int32_t r = 0; r + 1 < window_rows; ++r) pack_solid_row(lock, window, r);

  std::size_t blocking = 0;
  for (int32_t down = 0; down <= last.down; ++down) {
    pack_solid_row(lock, window, down + window_rows - 1);
    const std::size_t top_slot = static_cast<std::size_t>(down) % window.rows;
    for (int32_t right = 0; right <= last.right; ++right) {
      const int64_t first_col = int64_t{right} + teeth.first_col;
      std::size_t i = blocking;
      std::size_t tested = 0;
      for (; tested < teeth.count; ++tested) {
        std::size_t slot = top_slot + static_cast<std::size_t>(teeth.key_rows[i]);
        if (slot >= window.rows) slot -= window.rows;
        if (clashes(&window.masks[slot * window.words_per_row], &teeth.masks[i * teeth.words_per_row],
                    teeth.words_per_row, first_col))
          break;
        i = i + 1 == teeth.count ? 0 : i + 1;
      }
      if (tested == teeth.count) return {right, down};
      blocking = i;
    }
  }
  return {};
}
