// The fit search against the plain search on the three typical workloads,
// and alone on the adversaries, all four orientations at full size (the
// workloads are those of tests/workloads.h, as bench/workloads.py runs them);
// the turned keys searched from the key as entered, as the dialogue does,
// and the word-wise search also with the transform forced off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "../tests/plain_search.h"
#include "../tests/workloads.h"
#include "core/orientation.h"
#include "core/search/search.h"
#include "core/search/search_by_transform.h"
#include "core/search/search_tuning.h"

namespace {

constexpr Orientation turns[] = {Orientation::as_entered, Orientation::turned_90, Orientation::turned_180,
                                 Orientation::turned_270};

void plain_orientations(benchmark::State& state, const NamedWorkload& named) {
  const Workload w = named.make(named.full_size);
  const Matrix turned[] = {*rotate_90(w.key), *rotate_180(w.key), *rotate_270(w.key)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(plain_find_placement(w.lock, w.key));
    for (const Matrix& key : turned) benchmark::DoNotOptimize(plain_find_placement(w.lock, key));
  }
}

void word_wise_orientations(benchmark::State& state, const NamedWorkload& named, TransformUse transform) {
  const Workload w = named.make(named.full_size);
  for (auto _ : state)
    for (Orientation turn : turns)
      benchmark::DoNotOptimize(find_turned_placement_tuned(w.lock, w.key, turn, {.transform = transform}));
}

// The plain search takes minutes on the adversaries (A to H); the
// placement-by-placement search alone took 1.6 to 22 s on A to G.
const bool registered = [] {
  for (const NamedWorkload& named : workloads) {
    const bool typical = named.name[0] >= '1' && named.name[0] <= '3';
    const std::string name(named.name);
    benchmark::RegisterBenchmark(("word_wise/" + name).c_str(), word_wise_orientations, named,
                                 TransformUse::chosen)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("no_transform/" + name).c_str(), word_wise_orientations, named,
                                 TransformUse::never)
        ->Unit(benchmark::kMillisecond);
    if (typical)
      benchmark::RegisterBenchmark(("plain/" + name).c_str(), plain_orientations, named)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// The search by transform alone on N, the diagonal lattice with a key of
// half its side, where nothing fits: one search with the lock's transform
// made beforehand, and one that makes it too (the difference is the lock's
// transform).
void by_transform(benchmark::State& state, bool lock_made) {
  const int32_t side = static_cast<int32_t>(state.range(0));
  const Workload w = diagonal_lattice(side, side, side / 2, side / 2);
  SharedLock made;
  if (lock_made) search_by_transform(w.lock, w.key, Orientation::as_entered, 0, made);
  for (auto _ : state) {
    SharedLock fresh;
    benchmark::DoNotOptimize(
        search_by_transform(w.lock, w.key, Orientation::as_entered, 0, lock_made ? made : fresh));
  }
}
BENCHMARK_CAPTURE(by_transform, search, true)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(by_transform, lock_and_search, false)->Arg(1500)->Arg(3000)->Unit(benchmark::kMillisecond);

// The same on long thin locks, folded (a row of range(0) cells, or two
// columns of range(0) / 2 rows), the lock's transform made beforehand:
// the time of a call against transform_cost ("cost").
void by_transform_thin(benchmark::State& state, bool one_row) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const Workload w = one_row ? diagonal_lattice(1, n, 1, n / 2) : diagonal_lattice(n / 2, 2, n / 4, 2);
  SharedLock made;
  search_by_transform(w.lock, w.key, Orientation::as_entered, 0, made);
  for (auto _ : state)
    benchmark::DoNotOptimize(search_by_transform(w.lock, w.key, Orientation::as_entered, 0, made));
  // Word operations of a call, as transform_cost counts them.
  state.counters["cost"] = static_cast<double>(transform_cost(w.lock.rows, w.lock.cols, true));
}
BENCHMARK_CAPTURE(by_transform_thin, one_row, true)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(by_transform_thin, two_columns, false)->Arg(562500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
