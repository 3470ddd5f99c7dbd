// The tuned entry points of search_tuning.h, over the chooser of search.cc.
#include "core/search/search_tuning.h"

#include "core/search/search_parts.h"

Placement find_placement_tuned(const Matrix& lock, const Matrix& key, SearchTuning tuning) {
  return find_turned_placement_tuned(lock, key, Orientation::as_entered, tuning);
}

Placement find_turned_placement_tuned(const Matrix& lock, const Matrix& key, Orientation turn,
                                      SearchTuning tuning) {
  SharedLock shared;
  return search_with_choices(lock, key, turn, shared, tuning);
}

Placement find_placement_by_cells(const Matrix& lock, const Matrix& key) {
  return placement_of(search_by_cells(lock, key, Orientation::as_entered, 0));
}

Placement find_turned_placement_by_cells(const Matrix& lock, const Matrix& key, Orientation turn) {
  return placement_of(search_by_cells(lock, key, turn, 0));
}
