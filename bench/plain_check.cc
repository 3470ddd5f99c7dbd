// The plain search (over the key's teeth, cell by cell) on a dialogue's lock
// and key, in all four orientations, for checking keyfit's transcripts where
// the plain build would take minutes. Reads the dialogue's input from standard input and prints one
// "right down" line per orientation. The row offsets are dealt out to threads
// in slices; each slice runs the plain search on the lock rows it covers.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "../tests/plain_search.h"
#include "core/orientation.h"

namespace {

int32_t read_number() {
  int value = 0;
  if (std::scanf("%d", &value) != 1) return 0;
  return value;
}

Matrix read_matrix(int32_t rows, int32_t cols) {
  Matrix m = *make_matrix(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) matrix_row(m, r)[c] = read_number();
  return m;
}

// The lock rows from `first` on, enough for the row offsets [first, end).
Matrix lock_slice(const Matrix& lock, int32_t first, int32_t end, int32_t key_rows) {
  const int32_t rows = end - first + key_rows - 1;
  Matrix slice = *make_matrix(rows, lock.cols);
  std::copy(matrix_row(lock, first),
            matrix_row(lock, first) + static_cast<std::size_t>(rows) * stored_cols(lock),
            matrix_row(slice, 0));
  return slice;
}

Placement parallel_plain_search(const Matrix& lock, const Matrix& key) {
  if (key.rows <= 0 || key.cols <= 0 || key.rows > lock.rows || key.cols > lock.cols)
    return plain_find_placement(lock, key);
  const int32_t offsets = lock.rows - key.rows + 1;
  constexpr int32_t slice_rows = 8;
  std::atomic<int32_t> next{0};
  std::atomic<int64_t> best{INT64_MAX};  // down * 2^32 + right of the first fit found
  auto work = [&] {
    for (int32_t first; (first = next.fetch_add(slice_rows)) < offsets;) {
      if (best.load() < (int64_t{first} << 32)) return;
      const int32_t end = std::min(offsets, first + slice_rows);
      const Placement found = plain_find_placement(lock_slice(lock, first, end, key.rows), key);
      if (found.right < 0) continue;
      const int64_t at = (int64_t{first + found.down} << 32) + found.right;
      for (int64_t seen = best.load(); at < seen && !best.compare_exchange_weak(seen, at);) {
      }
    }
  };
  std::vector<std::thread> threads;
  const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < count; ++t) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  if (best.load() == INT64_MAX) return {};
  return {static_cast<int32_t>(best.load() & 0xffffffff), static_cast<int32_t>(best.load() >> 32)};
}

}  // namespace

int main() {
  const int32_t lock_rows = read_number(), lock_cols = read_number();
  const int32_t key_rows = read_number(), key_cols = read_number();
  const Matrix lock = read_matrix(lock_rows, lock_cols);
  const Matrix key = read_matrix(key_rows, key_cols);
  const Matrix keys[] = {*rotate_90(key), *rotate_180(key), *rotate_270(key)};
  Placement p = parallel_plain_search(lock, key);
  std::printf("%d %d\n", p.right, p.down);
  for (const Matrix& turned : keys) {
    p = parallel_plain_search(lock, turned);
    std::printf("%d %d\n", p.right, p.down);
  }
}
