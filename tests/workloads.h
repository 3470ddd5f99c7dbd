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
// cell, at a key row that moves with the row offset: nothing fits. J is the
// hard family of the tall column too.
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

// The hard families, each built against a step of the search whose work
// went uncounted, or looked at too late, or whose storage went unbounded: R
// to V as they were first found; W and X, of other shapes, to check that
// what bounds R to V bounds more than them; Y and Z built from the cost
// notes of search_by_row_offsets.cc and search_cost.h.

// The side nearest n that is `residue` mod 4, the smaller of two as near; at
// least 1.
inline int32_t nearest_of_residue(int32_t n, int32_t residue) {
  const int32_t below = n - ((n - residue) % 4 + 4) % 4;
  return below >= 1 && n - below <= below + 4 - n ? below : below + 4;
}

// A lattice lock, solid where (c - r) mod 4 is 3: every row the one above
// shifted by one, a quarter solid.
inline Matrix quarter_lattice(int32_t rows, int32_t cols) {
  return filled(rows, cols, [](int32_t r, int32_t c) { return ((c - r) % 4 + 4) % 4 == 3 ? 1 : 0; });
}

// Over the quarter lattice, a tooth at key cell (k, l) under the placement
// (down, right) is solid when (l - k) mod 4 is (3 + down - right) mod 4: it
// blocks one class of placements in four. Teeth on the cells where k + l is
// odd, three in four of them kept, block classes 1 and 3 only.
inline Matrix checkerboard_teeth(int32_t rows, int32_t cols, PythonRandom& random) {
  return filled(rows, cols,
                [&](int32_t k, int32_t l) { return (k + l) % 2 == 1 && random_real(random) < 0.75 ? 1 : 0; });
}

// The corner key: checkerboard teeth, and teeth at (0, 0) and (rows - 1,
// cols - 1), with rows 3 and cols 1 mod 4, the only ones of classes 0 and 2.
// Class 2 is blocked only by the last key row.
inline Matrix corner_key(Matrix key) {
  matrix_row(key, 0)[0] = 1;
  matrix_row(key, key.rows - 1)[key.cols - 1] = 1;
  return key;
}

// R, W, X and Z: the corner pair, the quarter lattice and the corner key,
// its rows moved to the nearest 3 mod 4 and its columns to 1 mod 4. A
// quarter of every row offset's column offsets stays open to the last key
// row, in every orientation, and nothing fits; placement by placement the
// row that blocks jumps between the first key row and the last.
inline Workload corner_pair(int32_t rows, int32_t cols, int32_t key_rows, int32_t key_cols) {
  PythonRandom random = python_random(6);
  return {quarter_lattice(rows, cols),
          corner_key(
              checkerboard_teeth(nearest_of_residue(key_rows, 3), nearest_of_residue(key_cols, 1), random))};
}

// S and T: a tall lock of two columns whose first is solid every h rows over
// its top h + margin rows and solid below, the second open, and an h x 2 key
// whose first column is all teeth. The key's two kinds of row ("1 0" and
// "1 1") lie at irregular distances: at random, or in key rows 0, 1 and 3 of
// every 6 (distances 1, 2, 3 in both kinds: no run of equal rows at all).
// Placement by placement each of the first row offsets clashes at one key
// row, the one before the row that blocked last, which spends the budget;
// a row offset at a time every later one dies at its first key row, while
// each lock row meets every one of the h key rows.
inline Workload tall_irregular(int32_t rows, int32_t h, int32_t margin, bool cycle) {
  PythonRandom random = python_random(7);
  const int32_t top = std::min(rows, h + margin);
  return {
      filled(rows, 2, [&](int32_t r, int32_t c) { return c == 0 && (r >= top || r % h == h - 1) ? 1 : 0; }),
      filled(h, 2, [&](int32_t k, int32_t l) {
        if (l == 0) return 1;
        return cycle ? (k % 6 == 0 || k % 6 == 1 || k % 6 == 3 ? 1 : 0) : (random_real(random) < 0.5 ? 1 : 0);
      })};
}

// U: the corner pair on one row: the quarter lattice of one row and a key row
// half as wide, its width moved down to 3 mod 4 (the corners' classes, 0 and
// 2, in one row). One row offset, whose column offsets 1 mod 4 clash only at
// the key's last tooth; the turned keys are taller than the lock.
inline Workload wide_row(int32_t cols) {
  PythonRandom random = python_random(8);
  int32_t width = cols / 2;
  while (width % 4 != 3 && width > 3) --width;
  return {quarter_lattice(1, cols), corner_key(checkerboard_teeth(1, width, random))};
}

// V: the quarter lattice and a key of `distinct` rows of checkerboard teeth
// (distinct moved down to 0 mod 4, key_cols to 1 mod 4), key row k the row k
// mod distinct, 5 distinct + 3 rows, with the corner key's two corner teeth.
// Every row repeats 5 or 6 times, `distinct` rows apart, a run of equal rows
// laid as one window; as in the corner pair, no row offset drops. A window
// keeps its rows for each lock row mod its distance, so the windows' storage
// grows as the square of the key's height, not with the cells.
inline Workload window_memory(int32_t rows, int32_t cols, int32_t distinct, int32_t key_cols) {
  PythonRandom random = python_random(9);
  distinct -= distinct % 4;
  while (key_cols % 4 != 1) --key_cols;
  const Matrix patterns = checkerboard_teeth(distinct, key_cols, random);
  return {quarter_lattice(rows, cols),
          corner_key(filled(5 * distinct + 3, key_cols,
                            [&](int32_t k, int32_t l) { return matrix_row(patterns, k % distinct)[l]; }))};
}

// W: the corner pair 20 wide, with a key of two thirds of its rows. X: the
// corner pair with a key the lock's side less a margin (4 and a 500th), few
// placements and storage near the cells'. Z: the corner pair on a band of
// 200 rows to 40000 columns, a key of half its height and width: few row
// offsets, each laying a key row of 20000 columns, and a transform whose
// side is past transform_cache_points.

// Y: a tall lock 17 wide, open but for its first column, which is solid every
// h rows over its top h + margin rows and solid below; an h x 17 key, h = 5 d
// for d distinct rows (d a multiple of 8), each a tooth in the first column
// and the bits of its number past it. The rows come in blocks of 40, 8
// distinct rows repeated 5 times 8 rows apart: d runs of equal rows, each
// laid as a window of its own. As in S and T the budget goes on the first row
// offsets and every later one dies at its first key row; what is left grows
// with the runs walked for each lock row, d of them, and the windows' rows, 8
// for each lock row mod 8 and run.
inline Workload windows_over_a_tall_lock(int32_t rows, int32_t distinct, int32_t margin) {
  distinct -= distinct % 8;
  const int32_t h = 5 * distinct, top = std::min(rows, h + margin);
  return {
      filled(rows, 17, [&](int32_t r, int32_t c) { return c == 0 && (r >= top || r % h == h - 1) ? 1 : 0; }),
      filled(h, 17, [&](int32_t k, int32_t l) {
        const int32_t row = k / 40 * 8 + k % 8;  // its block's 8 rows, then its place among them
        return l == 0 || (((row + 1) >> (l - 1)) & 1) ? 1 : 0;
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
    // The hard families: R and X the side of a square lock; S, T, W and Y the
    // lock's rows; U and Z its columns; V the rows of a lock 3/16 as wide.
    {"R", [](int32_t n) { return corner_pair(n, n, n / 2, n / 2); }, 3000, 40},
    {"S", [](int32_t rows) { return tall_irregular(rows, rows / 2, 64, false); }, 400000, 400},
    {"T", [](int32_t rows) { return tall_irregular(rows, rows / 2, 64, true); }, 280000, 400},
    {"U", wide_row, 4000000, 400},
    {"V", [](int32_t rows) { return window_memory(rows, rows * 3 / 16, rows / 11, 41); }, 8000, 240},
    {"W", [](int32_t rows) { return corner_pair(rows, 20, rows * 2 / 3, 10); }, 112500, 150},
    {"X", [](int32_t n) { return corner_pair(n, n, n - 4 - n / 500, n - 4 - n / 500); }, 3000, 40},
    {"Y", [](int32_t rows) { return windows_over_a_tall_lock(rows, rows / 10, 64); }, 200000, 800},
    {"Z", [](int32_t cols) { return corner_pair(cols / 200, cols, cols / 400, cols / 2); }, 40000, 1600},
};
