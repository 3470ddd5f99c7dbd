// The fit search: the first placement at which a key fits into the lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/matrix.h"
#include "core/orientation.h"

// Offsets of the key's top-left cell within the lock; both -1 when nothing
// fits.
struct Placement {
  int32_t right = -1;
  int32_t down = -1;
};

// Tries every placement, top to bottom and then left to right, and gives the
// first at which no tooth of the key (a cell equal to 1) lies over a solid
// lock cell (any cell other than 0).
Placement find_placement(const Matrix& lock, const Matrix& key);

// What the searches of one lock in the key's four orientations share: what
// one of them made of the lock, made once by the first search that needs it,
// on whichever thread it runs.
struct SharedLock {
  std::once_flag made;
};

// find_placement for the key turned by `turn`, from the key as entered: the
// placement is that of the turned key's top-left cell. Safe to call for the
// four orientations at once from four threads, with one SharedLock.
Placement find_turned_placement(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared);
