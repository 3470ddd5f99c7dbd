// The stand-in for the search by transform: it costs more than any other
// search and never searches.
#include "core/search_by_transform.h"

std::optional<Placement> search_by_transform(const Matrix&, const Matrix&, Orientation, int64_t,
                                             SharedLock&) {
  return std::nullopt;
}

int64_t transform_cost(int64_t, int64_t, bool) { return INT64_MAX; }
