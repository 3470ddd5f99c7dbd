// The search by transform on a folded grid (search_by_transform.cc's note
// says when): the lock's cells laid end to end, row after row, and folded
// into a grid of two sides without a common factor.
#pragma once

#include <cstdint>
#include <optional>

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/search.h"
#include "transform/fourier.h"

// The grid the transform of a lock of lock_rows x lock_cols works on, and
// whether it is folded.
struct GridSides {
  int64_t rows, cols;
  bool folded;
};
GridSides transform_sides(int64_t lock_rows, int64_t lock_cols);

// The cells of a lock or of a turned key, laid end to end with the lock's
// row length: a RowSource (fourier.h) for a folded grid.
struct FoldedCells {
  const Matrix* matrix;
  Orientation turn;
  bool teeth;          // the key's teeth (1), else the lock's solid cells (not 0)
  int64_t row_length;  // the lock's
  int64_t grid_rows, grid_cols;
};
void fill_folded(const void* source, int64_t first, int64_t count, const RowPlaces& places);

// search_by_transform on the folded grid of the lock's transform in
// `shared`, made already, with the search's scratch: every grid row in and
// out. Adds to `steps` the trips of its loops over the cells and the values
// taken.
std::optional<Placement> search_folded(const Matrix& lock, const Matrix& key, Orientation turn, int64_t start,
                                       SharedLock& shared, FourierScratch& scratch, int64_t& steps);
