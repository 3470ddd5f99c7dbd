// The fit search, on bit masks: a lock row becomes a mask of its solid cells
// and a key row a mask of its teeth, so one AND tests 64 cells at once.
//
// Cost: at most placements x tooth rows x ceil(tooth width / 64) word tests.
// Each test starts with the key row that blocked the previous placement; where
// solid cells come in runs the same row blocks again, so most cost one word.
#include "core/search.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t word_bits = 64;

std::size_t words_for(int64_t bits) { return static_cast<std::size_t>((bits + word_bits - 1) / word_bits); }

// The key cut down to the box around its teeth: only rows holding a tooth,
// each as a mask whose bit 0 is the leftmost tooth column.
struct Teeth {
  std::vector<int32_t> key_rows;  // top to bottom
  std::vector<uint64_t> masks;    // key_rows.size() x words_per_row
  std::size_t words_per_row = 0;
  int32_t first_col = 0;
};

Teeth pack_teeth(const Matrix& key) {
  Teeth teeth;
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
    if (has_tooth) teeth.key_rows.push_back(k);
  }
  if (teeth.key_rows.empty()) return teeth;

  teeth.first_col = first_col;
  teeth.words_per_row = words_for(int64_t{last_col} - first_col + 1);
  teeth.masks.assign(teeth.key_rows.size() * teeth.words_per_row, 0);
  for (std::size_t i = 0; i < teeth.key_rows.size(); ++i) {
    const int32_t* row = matrix_row(key, teeth.key_rows[i]);
    uint64_t* mask = &teeth.masks[i * teeth.words_per_row];
    for (int32_t l = first_col; l <= last_col; ++l)
      if (row[l] == 1) mask[(l - first_col) / word_bits] |= uint64_t{1} << ((l - first_col) % word_bits);
  }
  return teeth;
}

// Masks of the lock's solid cells, packed row by row as the search moves down,
// so that rows it never reaches are never packed.
struct SolidCells {
  const Matrix* lock = nullptr;
  // One spare zero word past each row: a test that straddles a word boundary
  // may read one word beyond the row's last cell.
  std::size_t words_per_row = 0;
  std::vector<uint64_t> masks;
  int32_t packed_rows = 0;
};

SolidCells start_packing(const Matrix& lock) {
  SolidCells solid;
  solid.lock = &lock;
  solid.words_per_row = words_for(lock.cols) + 1;
  return solid;
}

void pack_rows_up_to(SolidCells& solid, int32_t last_row) {
  const Matrix& lock = *solid.lock;
  for (; solid.packed_rows <= last_row; ++solid.packed_rows) {
    const int32_t* row = matrix_row(lock, solid.packed_rows);
    solid.masks.resize(solid.masks.size() + solid.words_per_row, 0);
    uint64_t* mask = &solid.masks[solid.masks.size() - solid.words_per_row];
    for (int32_t c = 0; c < lock.cols; ++c) mask[c / word_bits] |= uint64_t{row[c] != 0} << (c % word_bits);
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

}  // namespace

Placement find_placement(const Matrix& lock, const Matrix& key) {
  // 64-bit: a negative key size can push the last offset past INT32_MAX.
  const int64_t last_down = int64_t{lock.rows} - key.rows;
  const int64_t last_right = int64_t{lock.cols} - key.cols;
  if (last_down < 0 || last_right < 0) return {};

  const Teeth teeth = pack_teeth(key);
  if (teeth.key_rows.empty()) return {0, 0};

  // From here the key has a tooth, so both its sizes are at least 1 and both
  // last offsets lie below the lock's sizes.
  SolidCells solid = start_packing(lock);
  const std::size_t tooth_rows = teeth.key_rows.size();
  std::size_t blocking = 0;
  for (int32_t down = 0; down <= last_down; ++down) {
    pack_rows_up_to(solid, down + teeth.key_rows.back());
    for (int32_t right = 0; right <= last_right; ++right) {
      const int64_t first_col = int64_t{right} + teeth.first_col;
      std::size_t i = blocking;
      std::size_t tested = 0;
      for (; tested < tooth_rows; ++tested) {
        const std::size_t lock_row = static_cast<std::size_t>(down + teeth.key_rows[i]);
        if (clashes(&solid.masks[lock_row * solid.words_per_row], &teeth.masks[i * teeth.words_per_row],
                    teeth.words_per_row, first_col))
          break;
        i = i + 1 == tooth_rows ? 0 : i + 1;
      }
      if (tested == tooth_rows) return {right, down};
      blocking = i;
    }
  }
  return {};
}
