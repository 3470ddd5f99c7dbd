// The fit search against the plain cell-by-cell search, on the shapes of the
// three benchmark workloads, and alone on the adversaries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "../tests/plain_search.h"
#include "core/orientation.h"
#include "core/search.h"

namespace {

struct Shape {
  Matrix lock, key;
};

Matrix filled(int32_t rows, int32_t cols, auto&& cell) {
  Matrix m = *make_matrix(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) matrix_row(m, r)[c] = cell(r, c);
  return m;
}

// 1500 x 1500 with about 1% solid cells, a 3 x 3 key of teeth.
Shape scattered() {
  std::mt19937 random(1);
  return {filled(1500, 1500, [&](int32_t, int32_t) { return random() % 100 == 0 ? 1 : 0; }),
          filled(3, 3, [](int32_t, int32_t) { return 1; })};
}

// 600 x 600 with a solid row every 60 rows, a 60 x 60 key of teeth: nothing fits.
Shape striped() {
  return {filled(600, 600, [](int32_t r, int32_t) { return r % 60 == 59 ? 1 : 0; }),
          filled(60, 60, [](int32_t, int32_t) { return 1; })};
}

// 500 x 500 with a solid column every 37 columns but for an open corner square
// from row and column 440 on; a 50 x 50 comb of a key. The fits lie far down.
Shape late_fit() {
  return {
      filled(500, 500, [](int32_t r, int32_t c) { return c % 37 == 36 && !(r >= 440 && c >= 440) ? 1 : 0; }),
      filled(50, 50, [](int32_t k, int32_t l) { return l % 2 == 0 || k == 49 ? 1 : 0; })};
}

// Adversaries, 1500 x 1500 locks with 500 x 500 keys, each built against a
// shortcut of the search.

// A solid column every 500 and a diagonal key: at each placement exactly one
// key row clashes, and it moves up by one from one column offset to the next,
// so starting at the row that blocked last tests every row. Nothing fits.
Shape moving_blocker() {
  return {filled(1500, 1500, [](int32_t, int32_t c) { return c % 500 == 0 ? 1 : 0; }),
          filled(500, 500, [](int32_t k, int32_t l) { return k == l ? 1 : 0; })};
}

// The same with a solid diagonal over the top two thirds and one open cell:
// only the very last placement fits.
Shape last_placement() {
  return {filled(1500, 1500,
                 [](int32_t r, int32_t c) {
                   if (r == 1000 && c == 1000) return 0;
                   return c % 500 == 0 || (r == c && r < 1000) ? 1 : 0;
                 }),
          filled(500, 500, [](int32_t k, int32_t l) { return k == l ? 1 : 0; })};
}

// Even columns solid but for a few open cells, a solid row every 500; key
// rows all different, of isolated teeth on even columns. Half the column
// offsets stay open until the solid row: no runs, no equal rows, no sparse
// lock rows to make a dilation cheap.
Shape isolated_teeth() {
  std::mt19937 random(2);
  return {filled(1500, 1500,
                 [&](int32_t r, int32_t c) {
                   return (c % 2 == 0 && random() % 20 != 0) || r % 500 == 499 ? 1 : 0;
                 }),
          filled(500, 500, [&](int32_t, int32_t l) { return l % 2 == 0 && random() % 2 == 0 ? 1 : 0; })};
}

// The moving blocker with one more solid cell in each row, so that no two
// lock rows are equal and none shares its dilations with the one before.
Shape distinct_rows() {
  return {
      filled(1500, 1500, [](int32_t r, int32_t c) { return c % 500 == 0 || c == r * 7919 % 1500 ? 1 : 0; }),
      filled(500, 500, [](int32_t k, int32_t l) { return k == l ? 1 : 0; })};
}

// One tooth a key row at a random column over the solid columns: the row that
// clashes jumps to an unrelated row at each step.
Shape jumping_blocker() {
  std::mt19937 random(4);
  int32_t column[500];
  for (int32_t k = 0; k < 500; ++k) column[k] = k;
  std::shuffle(column, column + 500, random);
  return {filled(1500, 1500, [](int32_t, int32_t c) { return c % 500 == 0 ? 1 : 0; }),
          filled(500, 500, [&](int32_t k, int32_t l) { return l == column[k] ? 1 : 0; })};
}

// A sparse random lock and a sparse random key: no fit, and each placement
// needs many key rows tested before one clashes.
Shape sparse_no_fit() {
  std::mt19937 random(3);
  return {filled(1500, 1500, [&](int32_t, int32_t) { return random() % 100 == 0 ? 1 : 0; }),
          filled(500, 500, [&](int32_t, int32_t) { return random() % 100 == 0 ? 1 : 0; })};
}

// Widths one past a word: solid columns every 449, a 449 x 449 key whose
// teeth run diagonally in bands of 65; values other than 0 and 1.
Shape word_edges() {
  return {filled(1473, 1473, [](int32_t r, int32_t c) { return c % 449 == 448 ? (r % 3 == 0 ? -5 : 2) : 0; }),
          filled(449, 449,
                 [](int32_t k, int32_t l) { return (l - k + 449) % 449 < 65 && (l - k) % 65 != 3 ? 1 : 7; })};
}

// Solid on every even row and even column but for 250 random cells of odd row
// and odd column; teeth at random on even rows and even columns. Three
// placements in four clash at once and the fourth at only a few teeth, which
// spends the budget; then every tooth row has teeth in nearly every byte over
// dense lock rows: the worst case of the search a row offset at a time.
Shape open_lattice() {
  std::mt19937 random(5);
  Shape shape{
      filled(1500, 1500, [](int32_t r, int32_t c) { return r % 2 == 0 || c % 2 == 0 ? 1 : 0; }),
      filled(500, 500, [&](int32_t k, int32_t l) { return k % 2 == 0 && l % 2 == 0 && random() % 2; })};
  for (int i = 0; i < 250; ++i) {
    const uint32_t r = random() % 750, c = random() % 750;
    matrix_row(shape.lock, static_cast<int32_t>(2 * r + 1))[2 * c + 1] = 1;
  }
  return shape;
}

void all_orientations(benchmark::State& state, Shape (*make)(),
                      Placement (*search)(const Matrix&, const Matrix&)) {
  const Shape shape = make();
  const Matrix turned[] = {*rotate_90(shape.key), *rotate_180(shape.key), *rotate_270(shape.key)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(search(shape.lock, shape.key));
    for (const Matrix& key : turned) benchmark::DoNotOptimize(search(shape.lock, key));
  }
}

void word_wise(benchmark::State& state, Shape (*make)()) { all_orientations(state, make, find_placement); }
void plain(benchmark::State& state, Shape (*make)()) { all_orientations(state, make, plain_find_placement); }

BENCHMARK_CAPTURE(word_wise, scattered, scattered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain, scattered, scattered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, striped, striped)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain, striped, striped)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, late_fit, late_fit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain, late_fit, late_fit)->Unit(benchmark::kMillisecond);
// The plain search takes minutes on these; the search of before took 10 to 30 s.
BENCHMARK_CAPTURE(word_wise, moving_blocker, moving_blocker)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, last_placement, last_placement)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, isolated_teeth, isolated_teeth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, distinct_rows, distinct_rows)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, jumping_blocker, jumping_blocker)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, sparse_no_fit, sparse_no_fit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, word_edges, word_edges)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(word_wise, open_lattice, open_lattice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
