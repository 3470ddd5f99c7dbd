// The search by one correlation through the Fourier transform: its cost is
// bounded by the lock's size alone, whatever the key.
#pragma once

#include <cstdint>
#include <optional>

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/search.h"

// The first fit from row offset `start` on, of the key turned by `turn`
// (read from the key as entered, through turned_cell of orientation.h), by
// one correlation: topmost, then leftmost, or no fit. Nothing when its
// storage cannot be had, or when rounding could hide the answer at these
// sizes (transform_rounding_bound). The key has a tooth and, turned, is no
// larger than the lock; start >= 0. Safe to call for the four orientations
// at once from four threads with one SharedLock.
std::optional<Placement> search_by_transform(const Matrix& lock, const Matrix& key, Orientation turn,
                                             int64_t start, SharedLock& shared);

// The same, with the rounding bound taken `bound_scale` times before it is
// held against 1/4: for the tests, which reach the refusal on small locks
// that way. search_by_transform is this with a scale of 1.
std::optional<Placement> search_by_transform_bound_scaled(const Matrix& lock, const Matrix& key,
                                                          Orientation turn, int64_t start, SharedLock& shared,
                                                          double bound_scale);

// search_by_transform, adding to `steps` the trips of its own loops over
// the cells and the values it takes (not those of the transform itself,
// whose cost is transform_cost).
std::optional<Placement> search_by_transform_counted(const Matrix& lock, const Matrix& key, Orientation turn,
                                                     int64_t start, SharedLock& shared, int64_t& steps);

// Word operations of one call of search_by_transform on a lock of
// lock_rows x lock_cols (the lock's own sizes, both >= 1), with the lock's
// transform made already or not: the formula at the top of
// search_by_transform.cc.
int64_t transform_cost(int64_t lock_rows, int64_t lock_cols, bool lock_made);

// What a search counts for the transform before its handover: a call, and
// while the lock's transform is not made, the lock's too; on a grid whose
// sides are within transform_cache_points, only a share of the lock's, made
// once for the `orientations` the key fits in (4, or 2 where it fits one
// pair of orientations 180 degrees apart).
int64_t transform_share_cost(int64_t lock_rows, int64_t lock_cols, bool lock_made, int64_t orientations);

// transform_work_ratio, or on a grid within the cache's reach
// transform_work_ratio_within_cache (search_cost.h), for a lock of
// lock_rows x lock_cols.
int64_t transform_ratio_for(int64_t lock_rows, int64_t lock_cols);

// The orientations of the key that fit in the lock: 4, 2 or 0.
int64_t fitting_orientations(const Matrix& lock, const Matrix& key);

// Whether the lock's transform is in `shared` already.
bool lock_transform_made(SharedLock& shared);

// Whether the counts of the key turned by `turn` are in `shared` already,
// made with the other of its pair and not taken: its search by transform
// then only transforms their rows back, about a fifth of a call, and
// whatever the start, every row offset is there.
bool pair_counts_waiting(const Matrix& key, Orientation turn, const SharedLock& shared);

// The most by which rounding can move one value of the correlation, on a
// grid of grid_rows x grid_cols, of `teeth` teeth with `solid_cells` solid
// cells: the bound at the top of search_by_transform.cc.
double transform_rounding_bound(int64_t grid_rows, int64_t grid_cols, int64_t teeth, int64_t solid_cells);
