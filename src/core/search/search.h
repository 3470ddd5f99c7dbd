// The fit search: the first placement at which a key fits into the lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/matrix.h"
#include "core/orientation.h"
#include "transform/fourier.h"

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

// What the searches of one lock in the key's four orientations share: the
// transform of the lock's solid cells (search_by_transform.h), made once by
// the first search that needs it, on whichever thread it runs; the searches
// that need it meanwhile take blocks of its rows and then of its columns
// (each with a scratch of its own), and wait for the rest. Released with
// the SharedLock.
//
// The wait is on an atomic, not a std::mutex: std::mutex::lock reaches the
// C++ runtime (to throw when the lock fails), which keyfit does without.
struct SharedLock {
  // not_tried; laying_out while the first search takes the grid and the
  // spectrum's storage; rows and columns while the blocks of each are
  // taken; tried. The grid, the spectrum and the rows' source are written
  // before rows and only read from then; `made` and solid_cells are read
  // once tried.
  enum State { not_tried, laying_out, rows, columns, tried };
  std::atomic<int> state{not_tried};
  bool made = false;  // the transform was made: its storage could be had
  FourierGrid grid;
  Storage<double> spectrum;
  int64_t solid_cells = 0;
  // The lock's cells as the row transform takes them, while rows.
  RowSource fill = nullptr;
  const void* source = nullptr;
  int64_t filled_rows = 0;
  SharedBlocks row_blocks, column_blocks;
  // The key's teeth, row by row transformed, for each pair of orientations
  // 180 degrees apart (as entered and turned 180, turned 90 and 270): made
  // by the first search of the pair that needs them, in the first
  // orientation of the pair, the other helping as with the lock's; the
  // first correlates the lock with them, the second convolves. They serve
  // the key of the search that made them, on the grid, or the folded grid,
  // they were made for.
  struct KeyRows {
    std::atomic<int> state{not_tried};  // not_tried, laying_out, rows, tried
    bool made = false;
    const Matrix* key = nullptr;
    Orientation turn = Orientation::as_entered;
    // The lock's row length where the grid is folded, else 0; the grid's
    // sides.
    int64_t row_length = 0, grid_rows = 0, grid_cols = 0;
    int64_t rows = 0;
    Storage<double> spectrum;
    SharedBlocks blocks;
  };
  KeyRows key_rows[2];
  // On a grid not folded, what the searches of each pair need instead: the
  // spectra of their counts, made at once by the first search of the pair
  // that needs them, the other helping with blocks of rows, then of
  // columns. The first orientation's rows are transformed, and each of
  // their columns once for both products, the correlation into the rows'
  // own storage and the convolution into the second's; each search then
  // takes its own spectrum, once, and transforms its rows back. They serve
  // the key of the search that made them, from row offset 0.
  struct PairCounts {
    std::atomic<int> state{not_tried};  // not_tried, laying_out, rows, columns, tried
    bool made = false;
    const Matrix* key = nullptr;
    Orientation turn = Orientation::as_entered;  // the pair's first
    int64_t key_rows = 0;                        // of the turned key
    int64_t held = 0;                            // rows of the first's storage: its key rows or row offsets
    int64_t offsets = 0;                         // row offsets of either
    Storage<double> counts[2];
    // Which the pair's maker makes: each but one that no search will take.
    bool wanted[2] = {true, true};
    // Where the two lie, for the searches that help make them: written
    // before rows and only read from then, while the storage itself is
    // taken away by its search once tried.
    double* places[2] = {};
    std::size_t doubles[2] = {};
    std::atomic<bool> taken[2] = {false, false};
    SharedBlocks row_blocks, column_blocks;
  };
  PairCounts pair_counts[2];
  // Spectra given back by the searches that took them, for the next search
  // that needs as much: storage whose pages are there already. Taken and
  // given back under `spares_busy`.
  struct Spare {
    Storage<double> values;
    std::size_t doubles = 0;
  };
  Spare spares[2];
  std::atomic<bool> spares_busy{false};
};

// find_placement for the key turned by `turn`, from the key as entered: the
// placement is that of the turned key's top-left cell. Safe to call for the
// four orientations at once from four threads, with one SharedLock.
Placement find_turned_placement(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared);
