// The key's side of the search by transform (search_by_transform.cc): its
// teeth as the row transform takes them, read through the turn, and its
// rows transformed once for each pair of orientations 180 degrees apart.
#pragma once

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/search.h"
#include "transform/fourier.h"

// The key's rows, turned by the first orientation of the pair that `turn`
// belongs to (as entered for itself and 180 degrees, turned 90 for itself
// and 270), row by row transformed on the grid of the lock's transform in
// `shared`, made already, with the search's scratch: from `shared`, made
// by this search or by another of the pair while this one helps. On a
// folded grid (row_length, the lock's, other than 0) they are the rows of
// the key's cells laid end to end, as many as those cells fill. A search
// of another key than the one they serve makes its own in `own`. Nothing
// when their storage cannot be had.
const SharedLock::KeyRows* have_key_rows(const Matrix& key, Orientation turn, int64_t row_length,
                                         SharedLock& shared, SharedLock::KeyRows& own,
                                         FourierScratch& scratch);

// The spectrum of the counts of the key turned by `turn` at every row
// offset over a lock of lock_rows, as rows of the grid of the lock's transform in `shared`, made
// already: made with the other of its pair (PairCounts), by this search or
// by another of the pair while this one helps, and handed over whole.
// Empty where they serve another key, were taken already, or their storage
// cannot be had: the search then makes its own.
struct TakenCounts {
  Storage<double> values;
  std::size_t doubles = 0;
  SpectrumRows rows = {};
};
TakenCounts take_pair_counts(int64_t lock_rows, const Matrix& key, Orientation turn, SharedLock& shared,
                             FourierScratch& scratch);

// Storage of `doubles` for a spectrum: a spare of `shared` of at least as
// many where there is one, else taken anew (the spares too small given back
// to the system first, so that they never add to what is held); empty when
// it cannot be had. Not zeroed where it is a spare: every value read must
// be written first. give_back_spectrum keeps it as a spare, or releases
// the smallest.
Storage<double> take_spectrum(SharedLock& shared, std::size_t doubles);
void give_back_spectrum(SharedLock& shared, Storage<double> values, std::size_t doubles);

// Says that no search of `turn` on `shared` will take its counts, before
// any is made: the other of its pair is made without it. For a SharedLock
// that serves one orientation alone.
void leave_pair_counts(SharedLock& shared, Orientation turn);
