// The fit search against the plain search on the three typical workloads,
// and alone on the adversaries, all four orientations at full size (the
// workloads are those of tests/workloads.h, as bench/workloads.py runs them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "../tests/plain_search.h"
#include "../tests/workloads.h"
#include "core/orientation.h"
#include "core/search.h"
#include "core/search_by_transform.h"

namespace {

void all_orientations(benchmark::State& state, const NamedWorkload& named,
                      Placement (*search)(const Matrix&, const Matrix&)) {
  const Workload w = named.make(named.full_size);
  const Matrix turned[] = {*rotate_90(w.key), *rotate_180(w.key), *rotate_270(w.key)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(search(w.lock, w.key));
    for (const Matrix& key : turned) benchmark::DoNotOptimize(search(w.lock, key));
  }
}

// The plain search takes minutes on the adversaries (A to H); the
// placement-by-placement search alone took 1.6 to 22 s on A to G.
const bool registered = [] {
  for (const NamedWorkload& named : workloads) {
    const bool typical = named.name[0] >= '1' && named.name[0] <= '3';
    const std::string name(named.name);
    benchmark::RegisterBenchmark(("word_wise/" + name).c_str(), all_orientations, named, find_placement)
        ->Unit(benchmark::kMillisecond);
    if (typical)
      benchmark::RegisterBenchmark(("plain/" + name).c_str(), all_orientations, named, plain_find_placement)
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

}  // namespace

BENCHMARK_MAIN();
