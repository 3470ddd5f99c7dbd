// The fit search written the plain way, a tooth at a time and cell by cell,
// as the reference that the word-wise search is checked against by the
// tests, the fuzzer and the benchmarks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/matrix.h"
#include "core/search/search.h"

// Every placement, top to bottom and then left to right, until one at which
// no tooth (a key cell equal to 1) lies over a solid lock cell (not 0).
inline Placement plain_find_placement(const Matrix& lock, const Matrix& key) {
  const int64_t last_down = int64_t{lock.rows} - key.rows;
  const int64_t last_right = int64_t{lock.cols} - key.cols;
  // Without this the outer loop would run up to 2^32 times over an empty inner one.
  if (last_down < 0 || last_right < 0) return {};
  std::vector<std::pair<int32_t, int32_t>> teeth;
  for (int32_t k = 0; k < key.rows; ++k)
    for (int32_t l = 0; l < key.cols; ++l)
      if (matrix_row(key, k)[l] == 1) teeth.emplace_back(k, l);
  for (int64_t down = 0; down <= last_down; ++down) {
    for (int64_t right = 0; right <= last_right; ++right) {
      bool fits = true;
      for (const auto& [k, l] : teeth)
        if (matrix_row(lock, static_cast<int32_t>(down + k))[right + l] != 0) {
          fits = false;
          break;
        }
      if (fits) return {static_cast<int32_t>(right), static_cast<int32_t>(down)};
    }
  }
  return {};
}
