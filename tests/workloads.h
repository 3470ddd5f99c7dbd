// The workloads of the search, each sized by a parameter: three typical
// dialogues and the adversaries, each built against a shortcut of the
// search. The tests run them small against the plain search, the benchmark
// (bench/search_bench.cc) and bench/workloads.py (through bench/make_dialogue)
// at their full size, which is each one's default.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/matrix.h"
#include "python_random.h"

struct Workload {
  Matrix lock, key;
};

template <typename Cell>
Matrix filled(int32_t rows, int32_t cols, Cell&& cell) {
  Matrix m = *make_matrix(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) matrix_row(m, r)[c] = cell(r, c);
  return m;
}

inline Matrix diagonal_key(int32_t n) {
  return filled(n, n, [](int32_t k, int32_t l) { return k == l ? 1 : 0; });
}

// 1: an n x n lock with about 1% solid cells, a 3 x 3 key of teeth; the run
// is bound by reading and writing.
inline Workload scattered(int32_t n = 1500) {
  PythonRandom random = python_random(1);
  Matrix lock = filled(n, n, [&](int32_t, int32_t) { return random_real(random) < 0.01 ? 1 : 0; });
  return {static_cast<Matrix&&>(lock), filled(3, 3, [](int32_t, int32_t) { return 1; })};
}

// 2: a 10n x 10n lock with a solid row every n rows, an n x n key of teeth:
// nothing fits, and every placement is tried.
inline Workload striped(int32_t n = 60) {
  return {filled(10 * n, 10 * n, [&](int32_t r, int32_t) { return r % n == n - 1 ? 1 : 0; }),
          filled(n, n, [](int32_t, int32_t) { return 1; })};
}

// 3: a 10n x 10n lock with a solid column every 37 columns but for an open
// square of side n + 10 in its bottom right corner; an n x n comb of a key.
// The fits lie far down.
inline Workload late_fit(int32_t n = 50) {
  const int32_t open_from = 9 * n - 10;
  return {filled(10 * n, 10 * n,
                 [&](int32_t r, int32_t c) {
                   return c % 37 == 36 && !(r >= open_from && c >= open_from) ? 1 : 0;
                 }),
          filled(n, n, [&](int32_t k, int32_t l) { return l % 2 == 0 || k == n - 1 ? 1 : 0; })};
}

// The adversaries: 3n x 3n locks with n x n keys.

// A: a solid column every n and a diagonal key: at each placement exactly one
// key row clashes, one row higher at each column offset, so starting at the
// row that blocked last tests every row. Nothing fits.
inline Workload moving_blocker(int32_t n = 500) {
  return {filled(3 * n, 3 * n, [&](int32_t, int32_t c) { return c % n == 0 ? 1 : 0; }), diagonal_key(n)};
}

// B: the same with a solid diagonal over the top two thirds and one open
// cell: only the very last placement fits the key as entered.
inline Workload last_placement(int32_t n = 500) {
  return {filled(3 * n, 3 * n,
                 [&](int32_t r, int32_t c) {
                   if (r == 2 * n && c == 2 * n) return 0;
                   return c % n == 0 || (r == c && r < 2 * n) ? 1 : 0;
                 }),
          diagonal_key(n)};
}

// C: even columns solid but 5% open, a solid row every n; key rows all
// different, of isolated teeth on even columns, empty cells 2. Half the
// column offsets stay open until the solid row: no runs, no equal rows, no
// sparse lock rows to make a dilation cheap.
inline Workload isolated_teeth(int32_t n = 500) {
  PythonRandom random = python_random(2);
  Matrix lock = filled(3 * n, 3 * n, [&](int32_t r, int32_t c) {
    return (c % 2 == 0 && random_real(random) >= 0.05) || r % n == n - 1 ? 7 : 0;
  });
  Matrix key =
      filled(n, n, [&](int32_t, int32_t l) { return l % 2 == 0 && random_real(random) < 0.5 ? 1 : 2; });
  return {static_cast<Matrix&&>(lock), static_cast<Matrix&&>(key)};
}

// F: A with one more solid cell in each row, so that no two lock rows are
// equal and none shares its dilations with the one before.
inline Workload distinct_rows(int32_t n = 500) {
  return {filled(3 * n, 3 * n,
                 [&](int32_t r, int32_t c) { return c % n == 0 || c == r * 7919 % (3 * n) ? 1 : 0; }),
          diagonal_key(n)};
}

// G: one tooth a key row at a random column, over the solid columns of A:
// the row that clashes jumps to an unrelated row at each step.
inline Workload jumping_blocker(int32_t n = 500) {
  PythonRandom random = python_random(4);
  std::vector<int32_t> column(static_cast<std::size_t>(n));
  for (int32_t k = 0; k < n; ++k) column[static_cast<std::size_t>(k)] = k;
  random_shuffle(random, column.data(), column.size());
  return {
      filled(3 * n, 3 * n, [&](int32_t, int32_t c) { return c % n == 0 ? 1 : 0; }),
      filled(n, n, [&](int32_t k, int32_t l) { return l == column[static_cast<std::size_t>(k)] ? 1 : 0; })};
}

// D: a lock with 1% solid cells and a key with 1% teeth: no fit, and each
// placement needs many key rows tested before one clashes.
inline Workload sparse_no_fit(int32_t n = 500) {
  PythonRandom random = python_random(3);
  Matrix lock = filled(3 * n, 3 * n, [&](int32_t, int32_t) { return random_real(random) < 0.01 ? 1 : 0; });
  Matrix key = filled(n, n, [&](int32_t, int32_t) { return random_real(random) < 0.01 ? 1 : 0; });
  return {static_cast<Matrix&&>(lock), static_cast<Matrix&&>(key)};
}

// E: widths one past a multiple of 64 (1473 and 449 at n = 500): solid
// columns every key width, of values 2 and -5; a key of diagonal bands of
// 65 teeth, its other cells 7.
inline Workload word_edges(int32_t n = 500) {
  const int32_t side = 64 * (3 * n / 64) + 1, width = 64 * (n / 64) + 1;
  // Python's %, never negative.
  auto mod = [](int32_t a, int32_t b) { return (a % b + b) % b; };
  return {filled(side, side,
                 [&](int32_t r, int32_t c) { return c % width == width - 1 ? (r % 3 == 0 ? -5 : 2) : 0; }),
          filled(width, width, [&](int32_t k, int32_t l) {
            return mod(l - k, width) < 65 && mod(l - k, 65) != 3 ? 1 : 7;
          })};
}

// H: solid on every even row and even column but for the cells of odd row
// and odd column, n/2 of which are solid too; teeth at random on even rows
// and even columns. Three placements in four clash at once and the fourth
// at only a few teeth, which spends the placement-by-placement budget; then
// every tooth row has teeth in nearly every byte over dense lock rows: the
// worst case of the search a row offset at a time.
inline Workload open_lattice(int32_t n = 500) {
  PythonRandom random = python_random(5);
  Matrix lock = filled(3 * n, 3 * n, [](int32_t r, int32_t c) { return r % 2 == 0 || c % 2 == 0 ? 1 : 0; });
  for (int32_t i = 0; i < n / 2; ++i) {
    const int32_t r = random_range(random, 1, 3 * n, 2);
    matrix_row(lock, r)[random_range(random, 1, 3 * n, 2)] = 1;
  }
  Matrix key = filled(n, n, [&](int32_t k, int32_t l) {
    return k % 2 == 0 && l % 2 == 0 && random_real(random) < 0.5 ? 1 : 0;
  });
  return {static_cast<Matrix&&>(lock), static_cast<Matrix&&>(key)};
}

// The families that keep many column offsets open through every key row, or
// that make one long pattern of equal key rows, sized by one side.

// I to L: one open column, with a solid cell every h rows and the rest solid;
// the key is one column of h teeth. Every window of h rows meets one solid
// cell, at a key row that moves with the row offset: nothing fits.
inline Workload open_column(int32_t rows, int32_t cols, int32_t h) {
  return {filled(rows, cols, [&](int32_t r, int32_t c) { return c == cols / 2 && r % h != h - 1 ? 0 : 1; }),
          filled(h, 1, [](int32_t, int32_t) { return 1; })};
}

// M: a checkerboard lock, solid where the row and column add up to an odd
// number; a checkerboard key of half its side with one tooth out of step in
// its last row. Half the placements keep every tooth but that one open.
inline Workload checkerboard_out_of_step(int32_t n = 3000) {
  const int32_t h = n / 2;
  const int32_t out_of_step = h / 2 + (h + h / 2) % 2;  // the column where h - 1 + l is odd
  return {filled(n, n, [](int32_t r, int32_t c) { return (r + c) % 2; }),
          filled(h, h, [&](int32_t k, int32_t l) {
            return (k + l) % 2 == 0 || (k == h - 1 && l == out_of_step) ? 1 : 0;
          })};
}

// N to Q: a diagonal lattice lock, the checkerboard with solid diagonals
// 2 max(h, w) apart; an h x w checkerboard key with a tooth at two opposite
// corners, out of step with the rest.
inline Workload diagonal_lattice(int32_t rows, int32_t cols, int32_t h, int32_t w) {
  const int32_t period = 2 * std::max(h, w);
  return {filled(rows, cols,
                 [&](int32_t r, int32_t c) {
                   return (r + c) % 2 == 1 || ((c - r) % period + period) % period == 0 ? 1 : 0;
                 }),
          filled(h, w, [&](int32_t k, int32_t l) {
            return (k + l) % 2 == 0 || (k == 0 && l == w - 1) || (k == h - 1 && l == 0) ? 1 : 0;
          })};
}

struct NamedWorkload {
  std::string_view name;  // as bench/workloads.py and bench/make_dialogue call it
  Workload (*make)(int32_t size);
  int32_t full_size;
  int32_t test_size;  // small enough for the plain search to take milliseconds
};

// In the order of the published table.
inline constexpr NamedWorkload workloads[] = {
    {"1", scattered, 1500, 60},
    {"2", striped, 60, 8},
    {"3", late_fit, 50, 12},
    {"A", moving_blocker, 500, 40},
    {"B", last_placement, 500, 40},
    {"C", isolated_teeth, 500, 40},
    {"F", distinct_rows, 500, 40},
    {"G", jumping_blocker, 500, 40},
    {"D", sparse_no_fit, 500, 40},
    {"E", word_edges, 500, 70},
    {"H", open_lattice, 500, 40},
    // The sizes: I, J and L the lock's rows; K its rows, one column; M and N
    // the side of a square lock; O the rows of a lock 20 wide; P and Q the
    // columns of a lock 20 high.
    {"I", [](int32_t rows) { return open_column(rows, 20, rows / 2); }, 112500, 60},
    {"J", [](int32_t rows) { return open_column(rows, 2, rows / 2); }, 112500, 60},
    {"K", [](int32_t rows) { return open_column(rows, 1, rows / 2); }, 40000, 60},
    {"L", [](int32_t rows) { return open_column(rows, 20, rows / 30); }, 450000, 120},
    {"M", checkerboard_out_of_step, 3000, 40},
    {"N", [](int32_t n) { return diagonal_lattice(n, n, n / 2, n / 2); }, 3000, 40},
    {"O", [](int32_t rows) { return diagonal_lattice(rows, 20, rows * 4 / 15, 10); }, 112500, 75},
    {"P", [](int32_t cols) { return diagonal_lattice(20, cols, 10, cols / 2); }, 200000, 80},
    {"Q", [](int32_t cols) { return diagonal_lattice(20, cols, 10, cols / 2); }, 450000, 80},
};
