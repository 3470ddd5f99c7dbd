// The tuned entry points of search_tuning.h, over the chooser of search.cc.
#include "core/search/search_tuning.h"

#include "core/search/search_parts.h"
#include "core/search/transform_key_rows.h"

namespace {

// A SharedLock for `turn` alone: the other of its pair makes no counts.
void alone(SharedLock& shared, Orientation turn) {
  // Orientations two quarter turns apart share a pair, so the other is index + 2, wrapped at 4:
  // turned_270 gives 3, then (3 + 2) % 4 = 1, turned_90.
  const int index = static_cast<int>(turn) / 90;
  leave_pair_counts(shared, static_cast<Orientation>((index + 2) % 4 * 90));
}

}  // namespace

Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning) {
  return find_turned_placement_tuned(lock, key, Orientation::as_entered, tuning);
}

Placement find_turned_placement_tuned(const Matrix& lock, const Matrix& key, Orientation turn,
                                      SearchTuning tuning) {
  SharedLock shared;
  // Goes before the search, because make_pair_counts reads the taken flags once, when it lays the
  // pair out, to decide which products to make.
  alone(shared, turn);
  return search_with_choices(lock, key, turn, shared, tuning);
}

Placement find_turned_placement_reported(const Matrix& lock, const Matrix& key, Orientation turn,
                                         SearchTuning tuning, SearchReport& report) {
  SharedLock shared;
  alone(shared, turn);
  // Clears what an earlier search left in the caller's report, handover_count included.
  report = {};
  return search_with_choices(lock, key, turn, shared, tuning, &report);
}

Placement find_placement_by_cells(const Matrix& lock, const Matrix& key) {
  // Starting at row offset 0 leaves no offset out; an empty result becomes a default Placement.
  return placement_of(search_by_cells(lock, key, Orientation::as_entered, 0));
}

Placement find_turned_placement_by_cells(const Matrix& lock, const Matrix& key, Orientation turn) {
  return placement_of(search_by_cells(lock, key, turn, 0));
}
