// The transform of a real grid against the plain sums that define it, and
// there and back again.
#include "transform/fourier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/threads.h"

namespace {

// Divides out every factor of 2, 3 and 5 and asks whether 1 is left: 360 goes to 45, to 5, to 1,
// while 14 stops at 7. n must not be 0, as 0 % p is always 0 and the inner loop would not end.
bool smooth(int64_t n) {
  for (int64_t p : {2, 3, 5})
    while (n % p == 0) n /= p;
  return n == 1;
}

// up_to itself is included, and so is 1. For 30 this gives 18 sizes, so a test that pairs them as
// rows and columns runs 324 grids.
std::vector<int64_t> smooth_sizes(int64_t up_to) {
  std::vector<int64_t> sizes;
  for (int64_t n = 1; n <= up_to; ++n)
    if (smooth(n)) sizes.push_back(n);
  return sizes;
}

TEST(FourierSize, LeastSmoothSizeNotBelow) {
  for (int64_t n = 1; n <= 5000; ++n) {
    const int64_t size = fourier_size(n);
    ASSERT_GE(size, n);
    ASSERT_TRUE(smooth(size)) << n << " gave " << size;
    // Being smooth and not below n is not enough: walking from n up to the answer shows that no
    // smaller smooth size was passed over. When n is smooth itself, the loop also catches an
    // answer above n.
    for (int64_t m = n; m < size; ++m) ASSERT_FALSE(smooth(m)) << n << " gave " << size << ", not " << m;
  }
  struct Case {
    int64_t count, want;
  };
  // The last cases lie on both sides of 2^31. INT32_MAX rounds up to 2147483648, which no longer
  // fits in 32 bits, and the next input is already past that, so the search has to work in 64 bits
  // throughout.
  for (const Case& c : {Case{7, 8}, Case{11, 12}, Case{97, 100}, Case{3001, 3072}, Case{46341, 46656},
                        Case{INT32_MAX, 2147483648}, Case{2147483649, 2149908480}})
    EXPECT_EQ(fourier_size(c.count), c.want) << c.count;
}

using Grid = std::vector<std::vector<double>>;

struct GridSource {
  const Grid* grid;
};

// The callback through which forward_rows reads its input. Row t of the places is row first + t of
// the grid, so a block of rows starting anywhere lands right. The row's own length bounds the
// inner loop, so the grid must be as wide as the plans.
void fill_grid(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const Grid& grid = *static_cast<const GridSource*>(source)->grid;
  for (int64_t t = 0; t < count; ++t)
    for (std::size_t c = 0; c < grid[first + t].size(); ++c) cell_place(places, t, c) = grid[first + t][c];
}

// Draws row by row from the caller's generator, which moves on with each cell. With the fixed
// seeds of the tests a failure comes back on the next run, as long as the order of the calls stays
// the same.
Grid random_grid(int64_t rows, int64_t cols, std::mt19937& random) {
  std::uniform_real_distribution<double> value(-1, 1);
  Grid grid(rows, std::vector<double>(cols));
  for (auto& row : grid)
    for (double& cell : row) cell = value(random);
  return grid;
}

// e^(-2 pi i k / n) for every k < n, in long double.
std::vector<std::complex<long double>> roots(int64_t n) {
  std::vector<std::complex<long double>> all(n);
  // Each angle is worked out from k directly instead of by repeated multiplication, so rounding
  // errors do not pile up along the table. For n = 4 the entries are close to 1, -i, -1 and i.
  for (int64_t k = 0; k < n; ++k) all[k] = std::polar(1.0L, -2 * std::acos(-1.0L) * k / n);
  return all;
}

// The sum that defines value [u][v], in long double: rows, then columns.
std::vector<std::complex<long double>> plain_spectrum(const Grid& grid, int64_t half_cols) {
  // The width is taken from the first row, so the grid must have at least one.
  const int64_t rows = grid.size(), cols = grid[0].size();
  // The roots repeat with period n, so an exponent is reduced modulo the length before the lookup:
  // with 5 columns, v = 2 and c = 4 give 8 % 5, entry 3. Each direction needs the table of its own
  // length.
  const auto row_roots = roots(cols), column_roots = roots(rows);
  // Summing along the rows first and keeping the results in by_rows takes rows + cols terms for
  // each value instead of rows x cols. The first half_cols columns are enough, since the others of
  // a real grid's spectrum are complex conjugates of these.
  std::vector<std::complex<long double>> by_rows(rows * half_cols), spectrum(rows * half_cols);
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t v = 0; v < half_cols; ++v) {
      std::complex<long double> sum = 0;
      for (int64_t c = 0; c < cols; ++c)
        sum += static_cast<long double>(grid[r][c]) * row_roots[v * c % cols];
      by_rows[r * half_cols + v] = sum;
    }
  for (int64_t u = 0; u < rows; ++u)
    for (int64_t v = 0; v < half_cols; ++v) {
      std::complex<long double> sum = 0;
      for (int64_t r = 0; r < rows; ++r) sum += by_rows[r * half_cols + v] * column_roots[u * r % rows];
      spectrum[u * half_cols + v] = sum;
    }
  return spectrum;
}

// What collect needs and gathers. The caller sets cols, and first when the rows do not start at 0,
// before handing it to inverse_rows; with cols left at 0 each row would be taken as empty.
struct Collected {
  int64_t cols = 0;
  std::vector<std::vector<double>> rows;
  int64_t first = 0;
  int64_t stop_after = -1;  // rows taken before saying stop; -1: never
};

// The callback that takes rows from inverse_rows; true tells it to stop. The values of a row stand
// stride doubles apart, so they are copied out one by one into a row without gaps.
bool collect(void* taker, int64_t row, const double* values, std::size_t stride) {
  Collected& c = *static_cast<Collected*>(taker);
  // The rows already taken give the number expected next, which catches a row skipped, repeated or
  // out of order. It is EXPECT because ASSERT returns without a value and cannot be used in a
  // function that returns bool.
  EXPECT_EQ(row, c.first + static_cast<int64_t>(c.rows.size()));
  std::vector<double> taken;
  for (int64_t k = 0; k < c.cols; ++k) taken.push_back(values[static_cast<std::size_t>(k) * stride]);
  c.rows.push_back(taken);
  // Compared after the row is added, so the count is at least 1 here, and a stop_after of 0 means
  // never, just as -1 does.
  return static_cast<int64_t>(c.rows.size()) == c.stop_after;
}

// The grid's spectrum, checked against the plain sums; then back, checked
// against the grid.
void check_there_and_back(int64_t rows, int64_t cols, std::mt19937& random, const std::string& name) {
  const Grid grid = random_grid(rows, cols, random);
  // The plans may come out larger than asked for, so callers pass smooth sizes; the two checks
  // below make sure that nothing was rounded up, as the grid would then be too small.
  FourierGrid plans = *make_fourier_grid(rows, cols);
  ASSERT_EQ(plans.rows, rows);
  ASSERT_EQ(plans.cols, cols);
  FourierScratch scratch = *make_fourier_scratch(plans);
  std::vector<double> values(spectrum_doubles(plans, plans.rows));
  // The spectrum is laid over the storage of values, so the transforms write there and the checks
  // below read the results from it. The vector must keep its size while the spectrum is in use.
  const SpectrumRows spectrum = whole_spectrum(plans, values.data());
  const GridSource source = {&grid};
  forward_rows(plans, fill_grid, &source, rows, spectrum, scratch);
  forward_columns(plans, spectrum, scratch);
  const auto want = plain_spectrum(grid, plans.half_cols);
  // Each value is a sum of rows x cols values below 1.
  const double tolerance = 1e-14 * static_cast<double>(rows * cols);
  for (int64_t u = 0; u < rows; ++u)
    for (int64_t v = 0; v < plans.half_cols; ++v) {
      // The place of each part is asked for rather than worked out here, so the test does not
      // depend on how the spectrum is laid out.
      const SpectrumIndex at = spectrum_index(plans, spectrum, u, v);
      const std::complex<long double> value = want[u * plans.half_cols + v];
      ASSERT_NEAR(values[at.real], static_cast<double>(value.real()), tolerance)
          << name << " at " << u << "," << v;
      ASSERT_NEAR(values[at.imaginary], static_cast<double>(value.imag()), tolerance)
          << name << " at " << u << "," << v;
    }
  // The way back works in the same storage, so the comparison with the plain sums has to be
  // finished before this call. The columns go first, undoing the forward steps in reverse order.
  inverse_columns(plans, spectrum, scratch);
  Collected back;
  back.cols = cols;
  inverse_rows(plans, spectrum, 0, rows, collect, &back, scratch);
  ASSERT_EQ(static_cast<int64_t>(back.rows.size()), rows) << name;
  // The inverse does not divide by the number of cells, so a cell comes back rows x cols times as
  // large: 0.5 in a 2 x 3 grid returns as 3.
  for (int64_t r = 0; r < rows; ++r)
    for (int64_t c = 0; c < cols; ++c)
      ASSERT_NEAR(back.rows[r][c], grid[r][c] * rows * cols, tolerance) << name << " cell " << r << "," << c;
}

TEST(Fourier, EverySmallGridAgainstThePlainSums) {
  std::mt19937 random(1);
  for (int64_t rows : smooth_sizes(30))
    for (int64_t cols : smooth_sizes(30))
      check_there_and_back(rows, cols, random, std::to_string(rows) + " x " + std::to_string(cols));
}

// Lengths with many steps of every radix, as rows and as columns.
TEST(Fourier, LongRowsAndColumnsAgainstThePlainSums) {
  std::mt19937 random(2);
  // Among these are pure powers, such as 1024 = 2^10, 243 = 3^5 and 625 = 5^4, and mixed lengths,
  // such as 360 and 1125. The other side stays at 1 to 3 so that the plain sums remain affordable.
  for (int64_t n : {32, 64, 128, 243, 250, 360, 625, 729, 768, 1000, 1024, 1125})
    for (int64_t other : {1, 2, 3}) {
      check_there_and_back(other, n, random, "1 row of " + std::to_string(n) + ", " + std::to_string(other));
      check_there_and_back(n, other, random,
                           "1 column of " + std::to_string(n) + ", " + std::to_string(other));
    }
}

// Rows below filled_rows are 0; the way back gives rows first .. end - 1
// and stops where the taker says.
TEST(Fourier, FilledRowsAndPartOfTheWayBack) {
  std::mt19937 random(3);
  // The step is a quarter of the rows, rounded up, so it is at least 1 and the loop ends. It
  // starts with no row filled; 45 rows give 0, 12, 24 and 36.
  for (int64_t rows : {1, 5, 9, 40, 45})
    for (int64_t filled = 0; filled <= rows; filled += (rows + 3) / 4) {
      const int64_t cols = 15;
      Grid grid = random_grid(rows, cols, random);
      // forward_rows is told just the number of filled rows, so the grid used for comparison must
      // hold the zeros it is expected to assume for the rest.
      for (int64_t r = filled; r < rows; ++r) grid[r].assign(cols, 0);
      FourierGrid plans = *make_fourier_grid(rows, cols);
      FourierScratch scratch = *make_fourier_scratch(plans);
      std::vector<double> values(spectrum_doubles(plans, plans.rows));
      const SpectrumRows spectrum = whole_spectrum(plans, values.data());
      const GridSource source = {&grid};
      forward_rows(plans, fill_grid, &source, filled, spectrum, scratch);
      forward_columns(plans, spectrum, scratch);
      inverse_columns(plans, spectrum, scratch);
      Collected back;
      back.cols = cols;
      back.first = rows / 3;
      // With 45 rows, first is 15 and the taker stops after 22 rows, well short of the 30 that
      // remain. With 1 row this is 0, which never stops, so the expected count below falls back to
      // all remaining rows.
      back.stop_after = rows / 2;
      inverse_rows(plans, spectrum, back.first, rows, collect, &back, scratch);
      const std::string name = std::to_string(rows) + " rows, " + std::to_string(filled) + " filled";
      ASSERT_EQ(static_cast<int64_t>(back.rows.size()),
                back.stop_after > 0 ? std::min(back.stop_after, rows - back.first) : rows - back.first)
          << name;
      for (std::size_t t = 0; t < back.rows.size(); ++t)
        for (int64_t c = 0; c < cols; ++c)
          ASSERT_NEAR(back.rows[t][c], grid[back.first + t][c] * rows * cols, 1e-11) << name << " row " << t;
    }
}

// The correlation of two grids against its sum: value [d][r] is the sum
// over cells [i][j] of a[i][j] b[(d + i) mod rows][(r + j) mod cols]; with
// a's rows from from_rows on 0 (and never read), and rows from `first` on
// taken out of a spectrum that holds only the more of the rows in and the
// rows out.
TEST(Fourier, CorrelationAgainstItsSum) {
  std::mt19937 random(4);
  for (int64_t rows : {1, 2, 6, 7, 11, 16, 25})
    for (int64_t cols : {1, 3, 8, 9, 13, 20}) {
      FourierGrid plans = *make_fourier_grid(rows, cols);
      // Sizes such as 7, 11 and 13 are rounded up by the plans. The grids are made in the rounded
      // size, because the indices of the correlation wrap around at that size and not at the one
      // asked for.
      Grid a = random_grid(plans.rows, plans.cols, random);
      const Grid b = random_grid(plans.rows, plans.cols, random);
      FourierScratch scratch = *make_fourier_scratch(plans);
      std::vector<double> other_values(spectrum_doubles(plans, plans.rows));
      const SpectrumRows other = whole_spectrum(plans, other_values.data());
      const GridSource from_a = {&a}, from_b = {&b};
      // The second grid's spectrum is needed complete, rows and columns, and serves all the
      // layouts below, so it is made once.
      forward_rows(plans, fill_grid, &from_b, plans.rows, other, scratch);
      forward_columns(plans, other, scratch);
      struct Layout {
        int64_t from_rows, first;
      };
      // For 6 rows these are 6 rows in and out from 0, 3 in and out from 2, 1 in and out from 5,
      // and 6 in and out from 3.
      for (const Layout layout : {Layout{plans.rows, 0}, Layout{(plans.rows + 1) / 2, plans.rows / 3},
                                  Layout{1, plans.rows - 1}, Layout{plans.rows, plans.rows / 2}}) {
        // The sum below reads these rows, while the transform is told to leave them out, so they
        // have to be 0 for the two to agree. They stay 0 for the layouts that follow.
        for (int64_t i = layout.from_rows; i < plans.rows; ++i) a[i].assign(plans.cols, 0);
        // With 6 rows, 3 in and out from 2, this is the larger of 3 and 4, so 4 rows of storage
        // serve both ways.
        const int64_t held = std::max(layout.from_rows, plans.rows - layout.first);
        // Rows not written by the transform of a's rows are not read: they
        // start as NaN, which would spread to every value.
        std::vector<double> values(spectrum_doubles(plans, held), std::nan(""));
        // Both describe the same storage: going in, its first row is row 0 of the grid; coming
        // out, it is row layout.first. The result therefore replaces the input.
        const SpectrumRows in = {values.data(), 0, held}, out = {values.data(), layout.first, held};
        forward_rows(plans, fill_grid, &from_a, layout.from_rows, in, scratch);
        // Takes a's spectrum after the row step alone and does the column work of both directions
        // itself, so neither forward_columns nor inverse_columns is called on it. The other
        // spectrum must already have been through both forward steps.
        correlate_columns(plans, in, layout.from_rows, other, out, scratch);
        Collected back;
        back.cols = plans.cols;
        back.first = layout.first;
        inverse_rows(plans, out, layout.first, plans.rows, collect, &back, scratch);
        const std::string name = std::to_string(plans.rows) + " x " + std::to_string(plans.cols) +
                                 ", rows in " + std::to_string(layout.from_rows) + ", out from " +
                                 std::to_string(layout.first);
        ASSERT_EQ(static_cast<int64_t>(back.rows.size()), plans.rows - layout.first) << name;
        const double n = static_cast<double>(plans.rows * plans.cols);
        for (int64_t d = layout.first; d < plans.rows; ++d)
          for (int64_t r = 0; r < plans.cols; ++r) {
            double sum = 0;
            for (int64_t i = 0; i < plans.rows; ++i)
              for (int64_t j = 0; j < plans.cols; ++j)
                sum += a[i][j] * b[(d + i) % plans.rows][(r + j) % plans.cols];
            // The result is n times the sum, and the sum has n terms of size at most 1, so values
            // can reach n squared and the tolerance grows with it.
            ASSERT_NEAR(back.rows[d - layout.first][r], sum * n, 1e-12 * n * n)
                << name << " at " << d << "," << r;
          }
      }
    }
}

// Where the processor has registers of four doubles, the butterflies run
// four values at a time; the same operations in the same order as two at a
// time, so the correlation comes out the same to the last bit. Blocks of
// every width, steps of every radix, and the first step's rows pruned.
TEST(Fourier, FourAtATimeGivesTheSameBitsAsTwo) {
  if (!make_fourier_grid(1, 1)->row_plan.wide) GTEST_SKIP() << "no registers of four doubles here";
  std::mt19937 random(5);
  struct Case {
    int64_t rows, cols;
  };
  for (const Case c : {Case{1, 1}, Case{3, 5}, Case{16, 27}, Case{45, 14}, Case{100, 90}, Case{250, 81},
                       Case{1, 400}, Case{375, 2}}) {
    FourierGrid wide = *make_fourier_grid(c.rows, c.cols);
    FourierGrid narrow = *make_fourier_grid(c.rows, c.cols);
    // Both plans are made alike and differ in these flags alone, so a difference in the results
    // can come from nothing else. Rows and columns have a plan each, and both must be switched.
    narrow.row_plan.wide = narrow.column_plan.wide = false;
    const Grid a = random_grid(wide.rows, wide.cols, random), b = random_grid(wide.rows, wide.cols, random);
    const int64_t from_rows = (wide.rows + 1) / 2, first = wide.rows / 3;
    const int64_t held = std::max(from_rows, wide.rows - first);
    std::vector<std::vector<double>> correlations;
    for (const FourierGrid* plans : {&wide, &narrow}) {
      FourierScratch scratch = *make_fourier_scratch(*plans);
      std::vector<double> other_values(spectrum_doubles(*plans, plans->rows));
      const SpectrumRows other = whole_spectrum(*plans, other_values.data());
      const GridSource from_a = {&a}, from_b = {&b};
      forward_rows(*plans, fill_grid, &from_b, plans->rows, other, scratch);
      forward_columns(*plans, other, scratch);
      std::vector<double> values(spectrum_doubles(*plans, held));
      const SpectrumRows in = {values.data(), 0, held}, out = {values.data(), first, held};
      forward_rows(*plans, fill_grid, &from_a, from_rows, in, scratch);
      correlate_columns(*plans, in, from_rows, other, out, scratch);
      Collected back;
      back.cols = plans->cols;
      back.first = first;
      inverse_rows(*plans, out, first, plans->rows, collect, &back, scratch);
      // The second grid's spectrum goes in ahead of the correlation's rows, so the plain forward
      // transform is compared too, and a difference there shows up at a lower index.
      std::vector<double> all = other_values;
      for (const auto& row : back.rows) all.insert(all.end(), row.begin(), row.end());
      correlations.push_back(all);
    }
    const std::string name = std::to_string(wide.rows) + " x " + std::to_string(wide.cols);
    ASSERT_EQ(correlations[0].size(), correlations[1].size()) << name;
    for (std::size_t i = 0; i < correlations[0].size(); ++i)
      ASSERT_EQ(correlations[0][i], correlations[1][i]) << name << ", value " << i;
  }
}

// One forward transform made by four threads, each taking blocks of rows,
// then of columns, that the others did not take: the same bits as one
// thread's, and every block done.
struct Taker {
  // Everything here is borrowed from the test, so it must live until the workers are joined. The
  // four takers of one pass point to the same blocks and write into the same spectrum.
  const FourierGrid* plans;
  const GridSource* source;
  int64_t rows;
  SpectrumRows spectrum;
  SharedBlocks* blocks;
  bool columns;
};

void take_blocks(void* context) {
  const Taker& t = *static_cast<const Taker*>(context);
  // Each thread makes its own scratch, since the transforms write to it while they run; the plans
  // are only read and can be shared.
  FourierScratch scratch = *make_fourier_scratch(*t.plans);
  if (t.columns)
    forward_columns(*t.plans, t.spectrum, scratch, t.blocks);
  else
    forward_rows(*t.plans, fill_grid, t.source, t.rows, t.spectrum, scratch, t.blocks);
}

TEST(Fourier, BlocksTakenByFourThreadsGiveOneThreadsBits) {
  std::mt19937 random(21);
  struct Case {
    int64_t rows, cols;
  };
  for (const Case c : {Case{3000, 64}, Case{300, 2000}}) {
    const Grid grid = random_grid(c.rows, c.cols, random);
    const GridSource source = {&grid};
    const FourierGrid plans = *make_fourier_grid(c.rows, c.cols);
    FourierScratch scratch = *make_fourier_scratch(plans);
    std::vector<double> alone(spectrum_doubles(plans, plans.rows));
    forward_rows(plans, fill_grid, &source, c.rows, whole_spectrum(plans, alone.data()), scratch);
    forward_columns(plans, whole_spectrum(plans, alone.data()), scratch);

    std::vector<double> shared(alone.size());
    // One counter for each pass, because the number of blocks done is checked separately for rows
    // and for columns at the end.
    SharedBlocks row_blocks, column_blocks;
    for (bool columns : {false, true}) {
      Taker takers[4];
      Worker workers[4];
      for (int i = 0; i < 4; ++i) {
        takers[i] = {&plans,
                     &source,
                     c.rows,
                     whole_spectrum(plans, shared.data()),
                     columns ? &column_blocks : &row_blocks,
                     columns};
        ASSERT_TRUE(start_worker(workers[i], take_blocks, &takers[i]));
      }
      // Joining inside the loop keeps the passes apart: a column runs through all the rows, so no
      // thread may start on columns before the last row block is done. It also keeps takers alive
      // while the threads use them.
      for (Worker& worker : workers) join_worker(worker);
    }
    EXPECT_EQ(row_blocks.done.load(), forward_row_blocks(scratch, c.rows)) << c.rows << "x" << c.cols;
    EXPECT_EQ(column_blocks.done.load(), column_block_count(plans)) << c.rows << "x" << c.cols;
    // More than 8 blocks over both passes means more than two for each thread on average, so there
    // is work to share out.
    EXPECT_GT(forward_row_blocks(scratch, c.rows) + column_block_count(plans), 8) << c.rows << "x" << c.cols;
    // Comparing the bytes is stricter than ==, which would let 0 and -0 pass as equal.
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), shared.begin(),
                           [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
        << c.rows << "x" << c.cols << ": the spectra differ";
  }
}

}  // namespace
