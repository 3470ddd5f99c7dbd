// The tests' take_zeroed_storage and give_back_storage: each block carries
// its size in front of it, so that a release knows what it gives back.
#include "watched_storage.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "text/storage.h"

namespace {

// Room in front of each block for its size, keeping the block aligned.
constexpr std::size_t header = alignof(std::max_align_t);

std::atomic<int64_t> requests{0};
std::atomic<int64_t> refused{0};
std::atomic<int64_t> refuse_at{0};
std::atomic<bool> refuse_the_rest{false};
std::atomic<int64_t> held{0};
std::atomic<int64_t> peak{0};
// Blocks can outlive a call of watch_storage, so held is never reset; figures are taken relative
// to this baseline.
std::atomic<int64_t> held_at_start{0};
std::atomic<int64_t> first_refused_bytes{-1};

void raise_peak(int64_t now) {
  int64_t seen = peak.load();
  // A failed exchange reloads seen, so the loop ends once another thread has set a peak of at
  // least now.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

void* take_zeroed_storage(std::size_t count, std::size_t size) {
  const int64_t request = ++requests;
  const int64_t refused_request = refuse_at.load();
  // With refuse_at 3, request 3 fails; request 4 and later fail only if refuse_the_rest is set.
  if (refused_request != 0 &&
      (request == refused_request || (request > refused_request && refuse_the_rest))) {
    if (++refused == 1) first_refused_bytes = static_cast<int64_t>(count * size);
    return nullptr;
  }
  // Dividing keeps header + count * size from wrapping; a zero size must skip the division. This
  // failure counts in requests but not in refused.
  if (size != 0 && count > (SIZE_MAX - header) / size) return nullptr;
  const std::size_t bytes = count * size;
  auto* block = static_cast<unsigned char*>(std::calloc(1, header + bytes));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  // The sum returned by += is this thread's own total, which a separate load could miss.
  raise_peak(held += static_cast<int64_t>(bytes));
  return block + header;
}

void give_back_storage(void* block) {
  if (block == nullptr) return;
  unsigned char* start = static_cast<unsigned char*>(block) - header;
  std::size_t bytes = 0;
  std::memcpy(&bytes, start, sizeof bytes);
  held -= static_cast<int64_t>(bytes);
  std::free(start);
}

void watch_storage(StorageWatch watch) {
  // Zero turns refusal off while the counters are reset; the new value is stored last, once they
  // are ready.
  refuse_at = 0;
  refuse_the_rest = watch.refuse_the_rest;
  requests = 0;
  refused = 0;
  first_refused_bytes = -1;
  held_at_start = held.load();
  peak = held.load();
  refuse_at = watch.refuse_at;
}

StorageFigures storage_figures() {
  // If 100 bytes were held at the start and 40 of them are released, held_bytes is -40 and
  // peak_bytes 0.
  const int64_t base = held_at_start.load();
  return {.requests = requests.load(),
          .refused = refused.load(),
          .held_bytes = held.load() - base,
          .peak_bytes = std::max<int64_t>(0, peak.load() - base),
          .first_refused_bytes = first_refused_bytes.load()};
}
