// The fit search: the first placement at which a key fits into the lock.
#pragma once

#include <cstdint>

#include "core/matrix.h"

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
