// The search by transform, as the other searches call it. A stand-in until
// the search itself is merged: it never searches, and the chooser goes on
// with the other searches.
#pragma once

#include <cstdint>
#include <optional>

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search.h"

// The first fit of the key turned by `turn` from row offset `start` on
// (search.h says which is first), with a placement of -1, -1 when none
// fits; nothing when this search cannot be made, and the others go on.
std::optional<Placement> search_by_transform(const Matrix& lock, const Matrix& key, Orientation turn,
                                             int64_t start, SharedLock& shared);

// Word operations the search by transform costs over a lock of these sizes,
// less when the lock's transform is already made.
int64_t transform_cost(int64_t lock_rows, int64_t lock_cols, bool lock_made);
