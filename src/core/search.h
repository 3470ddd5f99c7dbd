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

// Whether the placement is one at which the key fits, not "nothing fits".
inline bool fits(Placement placement) { return placement.right >= 0; }

// The first fit, which every search of the key gives (the others point
// here): the topmost placement at which no tooth of the key (a cell equal
// to 1) lies over a solid lock cell (any cell other than 0), and of those
// the leftmost. So the placements are tried top to bottom, and each row
// offset left to right.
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
