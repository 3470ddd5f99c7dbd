// The two searches that find_placement chooses between, and what they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/key_masks.h"
#include "core/matrix.h"
#include "core/search_cost.h"
#include "core/search_tuning.h"

// The last row and column offsets. 64-bit: a negative key size can push
// either past INT32_MAX, and the other may be negative.
struct LastOffsets {
  int64_t down;
  int64_t right;
};

// Word operations of testing tooth row i against a lock row: its words that
// hold teeth, and the setup.
inline int64_t row_test_cost(const Teeth& teeth, std::size_t i) {
  return int64_t{teeth.end_word[i]} - teeth.first_word[i] + test_cost;
}

// What the search placement by placement found before its budget ran out.
struct Progress {
  bool done = false;  // the result is known
  Placement placement;
  int32_t next_down = 0;  // else: the row offset to go on from
};

// Placement by placement, from the first, until the word operations pass
// `budget`, which grows with every placement tried. For a key with a tooth
// and both last offsets at least 0.
Progress search_by_placements(const Matrix& lock, const Teeth& teeth, LastOffsets last, int64_t budget);

// All placements of a row offset at once, from row offset `start` on, for a
// key with a tooth, both last offsets at least 0 and 0 <= start <= last
// down + 1; with
// `forced` other than chosen, laying every pattern that way. Falls back on
// the search by cells when its storage cannot be had.
Placement search_by_row_offsets(const Matrix& lock, const Matrix& key, const Teeth& teeth,
                                Patterns&& patterns, LastOffsets last, int64_t start, RowMethod forced);
