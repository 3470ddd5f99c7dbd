// The key's teeth for the search by transform: filled into the row
// transform's blocks through the turn, with no turned copy made, and
// transformed along their rows once for a pair of orientations.
#include "core/search/transform_key_rows.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

#include "core/search/folded_transform.h"
#include "core/search/search_by_transform.h"

namespace {

struct TurnedKey {
  const Matrix* key;
  Orientation turn;
};

// Key rows read ahead of the one filled from, where the turned rows lie
// across the key's.
constexpr int32_t prefetch_ahead = 16;

// Teeth of the turned key's rows first .. first + count - 1 where they lie
// along each key row, one way or the other (turned 90 or 270 degrees).
void fill_teeth_across(const TurnedKey& turned, int64_t first, int64_t count, const RowPlaces& places) {
  const Matrix& key = *turned.key;
  const int32_t width = turned_cols(key, turned.turn);
  const std::size_t stride = places.stride;
  const int32_t last_row = static_cast<int32_t>(first + count - 1);
  const bool forward = turned.turn == Orientation::turned_90;
  for (int32_t j = 0; j < width; ++j) {
    // Turned cell [first + t][j]: from[t] turned 90 degrees, from[count - 1 - t] 270.
    const int32_t* from =
        forward ? matrix_row(key, key.rows - 1 - j) + first : matrix_row(key, j) + (key.cols - 1 - last_row);
    // A key row apart each j: the one some way ahead asked for now, as no
    // processor guesses such steps.
    if (j + prefetch_ahead < width)
      __builtin_prefetch(forward ? matrix_row(key, key.rows - 1 - (j + prefetch_ahead)) + first
                                 : matrix_row(key, j + prefetch_ahead) + (key.cols - 1 - last_row));
    double* even = places.even + static_cast<std::size_t>(j) * stride;
    double* odd = places.odd + static_cast<std::size_t>(j) * stride;
    for (int64_t t = 0; t < count; ++t) {
      const int32_t cell = forward ? from[t] : from[count - 1 - t];
      (t % 2 == 0 ? even : odd)[t / 2] = cell == 1;
    }
  }
}

// The same where the turned rows are the key's rows, one way or the other
// (as entered or turned 180 degrees).
void fill_teeth_along(const TurnedKey& turned, int64_t first, int64_t count, const RowPlaces& places) {
  const Matrix& key = *turned.key;
  const int32_t width = turned_cols(key, turned.turn);
  const std::size_t stride = places.stride;
  const bool forward = turned.turn == Orientation::as_entered;
  for (int64_t t = 0; t < count; ++t) {
    const int32_t row = static_cast<int32_t>(first + t);
    // Turned cell [row][c]: from[c] as entered, from[width - 1 - c] turned 180 degrees.
    const int32_t* from = matrix_row(key, forward ? row : key.rows - 1 - row);
    double* to = (t % 2 == 0 ? places.even : places.odd) + t / 2;
    for (int32_t c = 0; c < width; ++c)
      to[static_cast<std::size_t>(c) * stride] = (forward ? from[c] : from[width - 1 - c]) == 1;
  }
}

// Teeth of the turned key's rows, in the order that reads the key as
// entered along its rows. Every place is written, 1 or 0, without a branch:
// the teeth of a key can alternate cell by cell.
void fill_teeth(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const TurnedKey& turned = *static_cast<const TurnedKey*>(source);
  if (count == 0 || turned_cols(*turned.key, turned.turn) == 0) return;
  if (turned.turn == Orientation::turned_90 || turned.turn == Orientation::turned_270)
    fill_teeth_across(turned, first, count, places);
  else
    fill_teeth_along(turned, first, count, places);
}

// The teeth of the key rows of a pair of orientations, in its first.
void fill_pair_teeth(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const SharedLock::KeyRows& pair = *static_cast<const SharedLock::KeyRows*>(source);
  const TurnedKey turned = {.key = pair.key, .turn = pair.turn};
  fill_teeth(&turned, first, count, places);
}

// The teeth of a pair's rows on a folded grid: the cells of its key in the
// pair's first orientation, laid end to end with the lock's row length.
void fill_pair_folded(const void* source, int64_t first, int64_t count, const RowPlaces& places) {
  const SharedLock::KeyRows& pair = *static_cast<const SharedLock::KeyRows*>(source);
  const FoldedCells cells = {.matrix = pair.key,
                             .turn = pair.turn,
                             .teeth = true,
                             .row_length = pair.row_length,
                             .grid_rows = pair.grid_rows,
                             .grid_cols = pair.grid_cols};
  fill_folded(&cells, first, count, places);
}

RowSource pair_fill(const SharedLock::KeyRows& pair) {
  return pair.row_length != 0 ? fill_pair_folded : fill_pair_teeth;
}

// Transforms the key's rows, turned by the first orientation of the pair,
// into `pair`, with whichever searches come to help.
void make_key_rows(const Matrix& key, Orientation turn, int64_t row_length, const FourierGrid& grid,
                   SharedLock::KeyRows& pair, FourierScratch& scratch) {
  pair.key = &key;
  pair.turn = turn;
  pair.row_length = row_length;
  pair.grid_rows = grid.rows;
  pair.grid_cols = grid.cols;
  const int64_t rows = turned_rows(key, turn);
  pair.rows = row_length == 0 ? rows : std::min(grid.rows, (rows - 1) * row_length + turned_cols(key, turn));
  pair.spectrum = dense_storage<double>(spectrum_doubles(grid, pair.rows));
  if (!pair.spectrum) return;
  pair.state.store(SharedLock::rows, std::memory_order_release);
  forward_rows(grid, pair_fill(pair), &pair, pair.rows, {pair.spectrum.get(), 0, pair.rows}, scratch,
               &pair.blocks);
  const int64_t blocks = forward_row_blocks(scratch, pair.rows);
  while (pair.blocks.done.load(std::memory_order_acquire) < blocks) std::this_thread::yield();
  pair.made = true;
}

}  // namespace

const SharedLock::KeyRows* have_key_rows(const Matrix& key, Orientation turn, int64_t row_length,
                                         SharedLock& shared, SharedLock::KeyRows& own,
                                         FourierScratch& scratch) {
  const bool across = turn == Orientation::turned_90 || turn == Orientation::turned_270;
  const Orientation first = across ? Orientation::turned_90 : Orientation::as_entered;
  SharedLock::KeyRows& pair = shared.key_rows[across ? 1 : 0];
  int expected = SharedLock::not_tried;
  if (pair.state.compare_exchange_strong(expected, SharedLock::laying_out, std::memory_order_acquire)) {
    make_key_rows(key, first, row_length, shared.grid, pair, scratch);
    pair.state.store(SharedLock::tried, std::memory_order_release);
    return pair.made ? &pair : nullptr;
  }
  while (pair.state.load(std::memory_order_acquire) == SharedLock::laying_out) std::this_thread::yield();
  if (pair.key != &key) {
    make_key_rows(key, first, row_length, shared.grid, own, scratch);
    return own.made ? &own : nullptr;
  }
  if (pair.state.load(std::memory_order_acquire) == SharedLock::rows)
    forward_rows(shared.grid, pair_fill(pair), &pair, pair.rows, {pair.spectrum.get(), 0, pair.rows}, scratch,
                 &pair.blocks);
  while (pair.state.load(std::memory_order_acquire) != SharedLock::tried) std::this_thread::yield();
  return pair.made ? &pair : nullptr;
}

namespace {

void lock_spares(SharedLock& shared) {
  while (shared.spares_busy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
}

void unlock_spares(SharedLock& shared) { shared.spares_busy.store(false, std::memory_order_release); }

}  // namespace

Storage<double> take_spectrum(SharedLock& shared, std::size_t doubles) {
  lock_spares(shared);
  SharedLock::Spare* best = nullptr;
  for (SharedLock::Spare& spare : shared.spares)
    if (spare.values && spare.doubles >= doubles && (!best || spare.doubles < best->doubles)) best = &spare;
  Storage<double> taken;
  if (best) {
    taken = std::move(best->values);
  } else {
    for (SharedLock::Spare& spare : shared.spares) spare.values.reset();
  }
  unlock_spares(shared);
  return taken ? std::move(taken) : dense_storage<double>(doubles);
}

void give_back_spectrum(SharedLock& shared, Storage<double> values, std::size_t doubles) {
  if (!values) return;
  lock_spares(shared);
  SharedLock::Spare* smallest = &shared.spares[0];
  for (SharedLock::Spare& spare : shared.spares)
    if (!spare.values || (smallest->values && spare.doubles < smallest->doubles)) smallest = &spare;
  if (!smallest->values || smallest->doubles < doubles) {
    std::swap(smallest->values, values);
    smallest->doubles = doubles;
  }
  unlock_spares(shared);
}

namespace {

// The pair's counts: its rows, then both products of their columns, with
// whichever searches come to help (each with an extra block of its own to
// work in).
void pair_columns(const SharedLock& shared, SharedLock::PairCounts& pair, FourierScratch& scratch,
                  double* third) {
  const FourierGrid& grid = shared.grid;
  const SpectrumRows first = {pair.places[0], 0, pair.held};
  const SpectrumRows second = {pair.places[1], pair.key_rows - 1, pair.offsets};
  correlate_columns_both(grid, first, pair.key_rows, whole_spectrum(grid, shared.spectrum.get()),
                         pair.wanted[0] ? &first : nullptr, pair.wanted[1] ? &second : nullptr, scratch,
                         third, &pair.column_blocks);
}

void pair_rows(const SharedLock& shared, SharedLock::PairCounts& pair, FourierScratch& scratch) {
  const TurnedKey turned = {.key = pair.key, .turn = pair.turn};
  forward_rows(shared.grid, fill_teeth, &turned, pair.key_rows, {pair.places[0], 0, pair.held}, scratch,
               &pair.row_blocks);
}

void make_pair_counts(int64_t lock_rows, const Matrix& key, Orientation first, SharedLock& shared,
                      SharedLock::PairCounts& pair, FourierScratch& scratch, double* third) {
  const FourierGrid& grid = shared.grid;
  pair.key = &key;
  pair.turn = first;
  pair.key_rows = turned_rows(key, first);
  pair.offsets = lock_rows - pair.key_rows + 1;
  pair.held = std::max(pair.key_rows, pair.offsets);
  // Room for either pair's, so that the other pair's storage can be the
  // spares of this one's.
  const int64_t either =
      std::max({int64_t{key.rows}, int64_t{key.cols}, lock_rows - std::min(key.rows, key.cols) + 1});
  pair.doubles[0] = pair.doubles[1] = spectrum_doubles(grid, std::min(grid.rows, either));
  // The first's holds the key's rows whether or not it is wanted.
  for (int k = 0; k < 2; ++k) pair.wanted[k] = !pair.taken[k].load(std::memory_order_acquire);
  pair.counts[0] = take_spectrum(shared, pair.doubles[0]);
  if (pair.wanted[1]) pair.counts[1] = take_spectrum(shared, pair.doubles[1]);
  if (!pair.counts[0] || (pair.wanted[1] && !pair.counts[1])) return;
  pair.places[0] = pair.counts[0].get();
  pair.places[1] = pair.counts[1].get();
  pair.state.store(SharedLock::rows, std::memory_order_release);
  pair_rows(shared, pair, scratch);
  const int64_t row_blocks = forward_row_blocks(scratch, pair.key_rows);
  while (pair.row_blocks.done.load(std::memory_order_acquire) < row_blocks) std::this_thread::yield();
  pair.state.store(SharedLock::columns, std::memory_order_release);
  pair_columns(shared, pair, scratch, third);
  const int64_t column_blocks = column_block_count(grid);
  while (pair.column_blocks.done.load(std::memory_order_acquire) < column_blocks) std::this_thread::yield();
  pair.made = true;
}

void wait_past(const SharedLock::PairCounts& pair, int state) {
  while (pair.state.load(std::memory_order_acquire) == state) std::this_thread::yield();
}

}  // namespace

TakenCounts take_pair_counts(int64_t lock_rows, const Matrix& key, Orientation turn, SharedLock& shared,
                             FourierScratch& scratch) {
  const bool across = turn == Orientation::turned_90 || turn == Orientation::turned_270;
  const Orientation first = across ? Orientation::turned_90 : Orientation::as_entered;
  const int own = turn == first ? 0 : 1;
  SharedLock::PairCounts& pair = shared.pair_counts[across ? 1 : 0];
  // Taken whatever this search comes to do, so that the requests for
  // storage do not depend on which search comes first.
  const Storage<double> third = zeroed_storage<double>(both_products_doubles(shared.grid));
  if (!third) return {};
  int expected = SharedLock::not_tried;
  if (pair.state.compare_exchange_strong(expected, SharedLock::laying_out, std::memory_order_acquire)) {
    make_pair_counts(lock_rows, key, first, shared, pair, scratch, third.get());
    pair.state.store(SharedLock::tried, std::memory_order_release);
  } else {
    wait_past(pair, SharedLock::laying_out);
    if (pair.key != &key) return {};
    if (pair.state.load(std::memory_order_acquire) == SharedLock::rows) pair_rows(shared, pair, scratch);
    wait_past(pair, SharedLock::rows);
    if (pair.state.load(std::memory_order_acquire) == SharedLock::columns)
      pair_columns(shared, pair, scratch, third.get());
    wait_past(pair, SharedLock::columns);
  }
  if (!pair.made || pair.taken[own].exchange(true, std::memory_order_acq_rel)) return {};
  TakenCounts taken;
  taken.values = std::move(pair.counts[own]);
  taken.doubles = pair.doubles[own];
  taken.rows = own == 0 ? SpectrumRows{taken.values.get(), 0, pair.held}
                        : SpectrumRows{taken.values.get(), pair.key_rows - 1, pair.offsets};
  return taken;
}

bool pair_counts_waiting(const Matrix& key, Orientation turn, const SharedLock& shared) {
  const bool across = turn == Orientation::turned_90 || turn == Orientation::turned_270;
  const bool second = turn == Orientation::turned_180 || turn == Orientation::turned_270;
  const SharedLock::PairCounts& pair = shared.pair_counts[across ? 1 : 0];
  return pair.state.load(std::memory_order_acquire) == SharedLock::tried && pair.made && pair.key == &key &&
         !pair.taken[second ? 1 : 0].load(std::memory_order_acquire);
}

void leave_pair_counts(SharedLock& shared, Orientation turn) {
  const bool across = turn == Orientation::turned_90 || turn == Orientation::turned_270;
  const bool second = turn == Orientation::turned_180 || turn == Orientation::turned_270;
  shared.pair_counts[across ? 1 : 0].taken[second ? 1 : 0].store(true, std::memory_order_release);
}
