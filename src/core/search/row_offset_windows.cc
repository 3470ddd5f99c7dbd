// The windows of the search a row offset at a time: a run of equal key rows
// laid as one window over as many lock rows, its dilations ORed by blocks,
// and the plan of which runs are laid so, with their storage.
//
// Performance-critical: benchmark before changing, with the commands at the
// top of search.cc.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/search/bit_rows.h"
#include "core/search/row_search.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "text/storage.h"

namespace {

// The storage of a run of `length` equal key rows `stride` apart laid as a
// window: its windows of two blocks and a prefix each, their flags, and the
// run itself.
int64_t window_storage(std::size_t length, std::size_t stride, std::size_t span_words) {
  return static_cast<int64_t>(
      stride * ((2 * length + 1) * span_words * sizeof(uint64_t) + length + sizeof(RowWindow)) +
      sizeof(RowRun));
}

// The lock row dilated by pattern `index`, the forced way or the cheapest,
// into `into`.
void copy_dilation(RowSearch& search, std::size_t index, uint64_t* into) {
  const Pattern& pattern = search.patterns->list[index];
  if (search.solid_count == 0) {
    std::fill(into, into + search.span_words, uint64_t{0});
    return;
  }
  if (pattern.lone_tooth >= 0) {
    std::fill(into, into + search.span_words, uint64_t{0});
    or_from_row(into, search.span_words, search.solid.get(), pattern.lone_tooth);
    return;
  }
  RowMethod method = search.forced;
  if (method == RowMethod::chosen || method == RowMethod::each_open_placement)
    method = cheapest_dilation(dilation_costs(search, pattern));
  const uint64_t* dilation = dilation_of(search, index, pattern, method);
  std::copy(dilation, dilation + search.span_words, into);
}

// Lock row j into place `place` of the window's block, and into its prefix
// OR; only a row with a solid cell is stored.
void take_into_block(RowSearch& search, const RowRun& run, RowWindow& window, int64_t place) {
  const int64_t words = search.span_words;
  if (place == 0) window.block_first_solid = window.block_last_solid = -1;
  search.window_flags[window.flags_at + static_cast<std::size_t>(place)] = search.solid_count != 0;
  if (search.solid_count == 0) return;
  uint64_t* row = &search.window_words[window.block_at] + place * words;
  uint64_t* prefix = &search.window_words[window.prefix_at];
  copy_dilation(search, run.pattern, row);
  if (window.block_last_solid < 0)
    std::copy(row, row + words, prefix);
  else
    for (int64_t w = 0; w < words; ++w) prefix[w] |= row[w];
  if (window.block_first_solid < 0) window.block_first_solid = place;
  window.block_last_solid = place;
  search.work += window_update_cost * words;
}

// The window ending at the lock row at `place` into row offset d: the suffix
// OR of the block before from the next place on (that of its first solid
// row, when that lies further on), and the prefix OR.
void or_window_into(RowSearch& search, const RowRun& run, const RowWindow& window, int64_t place, int64_t d) {
  const int64_t words = search.span_words;
  const std::size_t slot = static_cast<std::size_t>(d) % search.ring_rows;
  const bool with_prefix = window.block_last_solid >= 0;
  const bool with_suffix = place + 1 <= window.previous_last_solid && place + 1 < run.length;
  if (d < search.start || !search.open[slot] || (!with_prefix && !with_suffix)) return;
  uint64_t* clash = clash_row(search, slot);
  const uint64_t* suffix =
      &search.window_words[window.previous_at] + std::max(place + 1, window.previous_first_solid) * words;
  const uint64_t* from = with_prefix ? &search.window_words[window.prefix_at] : suffix;
  if (!with_suffix) suffix = from;
  uint64_t free = 0;
  for (int64_t w = 0; w < words; ++w) {
    clash[w] |= from[w] | suffix[w];
    free |= ~clash[w];
  }
  search.open[slot] = free != 0;
  search.work += clash_update_cost * words;
}

// A full block: its suffix ORs, from the last solid row up to the first (an
// empty row takes the suffix after it), and it becomes the block before.
void close_block(RowSearch& search, RowWindow& window) {
  const int64_t words = search.span_words;
  uint64_t* block = &search.window_words[window.block_at];
  const uint8_t* solid_at = &search.window_flags[window.flags_at];
  for (int64_t r = window.block_last_solid - 1; r >= window.block_first_solid && r >= 0; --r) {
    uint64_t* row = block + r * words;
    const uint64_t* next = row + words;
    if (solid_at[r])
      for (int64_t w = 0; w < words; ++w) row[w] |= next[w];
    else
      std::copy(next, next + words, row);
  }
  std::swap(window.block_at, window.previous_at);
  window.previous_first_solid = window.block_first_solid;
  window.previous_last_solid = window.block_last_solid;
}

}  // namespace

// Lock row j into the window of each run. This is van Herk and Gil-Werman's
// running maximum (over a window of n values, by blocks of n: each window is
// the suffix of one block and the prefix of the next), with an OR for a
// maximum and a lock row's dilation for a value: a run of n equal key rows
// from key row k, s apart, lies at row offset d on lock rows d + k,
// d + k + s, ... d + k + (n - 1) s, and the OR of its dilations over them is
// what the run adds to row offset d, in about 3 words' worth a word of the
// mask whatever n is. The lock rows of each class mod s make a window of
// their own. Example, n = 3, s = 1, blocks of lock rows 0-2 and 3-5: the
// window of rows 2-4 is the suffix OR of row 2 with the prefix OR of rows 3-4.
void add_to_windows(RowSearch& search, int64_t j) {
  for (std::size_t i = 0; i < search.run_count; ++i) {
    const RowRun& run = search.row_runs[i];
    const int64_t base = search.start + run.first_row;
    const int64_t reach = (run.length - 1) * run.stride;
    if (j < base || j > search.last_down + run.first_row + reach) continue;
    RowWindow& window = search.windows[run.first_window + static_cast<std::size_t>((j - base) % run.stride)];
    const int64_t place = (j - base) / run.stride % run.length;
    take_into_block(search, run, window, place);
    or_window_into(search, run, window, place, j - run.first_row - reach);
    if (place == run.length - 1) close_block(search, window);
  }
}

// The runs of equal key rows to lay as windows, with their storage, out of
// the search's budget: a run of n rows s apart has s windows, each of two
// blocks of n rows and a prefix, about (2n + 1) s words a word of the mask,
// so runs of many rows far apart would take more than the lock itself. The
// runs are taken in turn while they fit what is left; the rest are laid one
// by one. None when the storage cannot be had.
void plan_windows(RowSearch& search, RowRuns runs) {
  const Patterns& patterns = *search.patterns;
  const std::size_t members = search.teeth->count;
  const std::size_t span_words = static_cast<std::size_t>(search.span_words);
  // The key rows laid one by one, and each pattern's range of them.
  const int64_t laid_storage =
      static_cast<int64_t>(members * sizeof(int32_t) + 2 * patterns.count * sizeof(std::size_t));
  // Calls lay(index, m, as_window) for the first member m of each run, in
  // the order they are laid; the same for every call, from the room there
  // is before any is taken.
  const int64_t room_at_first = search.storage_left - laid_storage;
  auto each_run = [&](auto lay) {
    int64_t room = room_at_first;
    for (std::size_t index = 0; index < patterns.count; ++index)
      for (std::size_t m = patterns.list[index].first_member; m < patterns.list[index].member_end; ++m) {
        const std::size_t length = patterns.row_run_length[m], stride = patterns.row_run_stride[m];
        if (length == 0) continue;
        const int64_t bytes = window_storage(length, stride, span_words);
        const bool as_window = laid_as_window(static_cast<int64_t>(length), runs) && bytes <= room;
        if (as_window) room -= bytes;
        lay(index, m, as_window);
      }
  };
  std::size_t run_count = 0, window_count = 0, words = 0, flags = 0;
  each_run([&](std::size_t, std::size_t m, bool as_window) {
    if (!as_window) return;
    const std::size_t length = patterns.row_run_length[m], stride = patterns.row_run_stride[m];
    ++run_count;
    window_count += stride;
    flags += stride * length;
    words += stride * (2 * length + 1) * span_words;
  });
  if (run_count == 0) return;
  search.row_runs = take_needed<RowRun>(search, run_count);
  search.windows = take_needed<RowWindow>(search, window_count);
  search.window_words = take_needed<uint64_t>(search, words);
  search.window_flags = take_needed<uint8_t>(search, flags);
  search.laid_rows = take_needed<int32_t>(search, members);
  search.laid_first = take_needed<std::size_t>(search, patterns.count);
  search.laid_end = take_needed<std::size_t>(search, patterns.count);
  if (!search.row_runs || !search.windows || !search.window_words || !search.window_flags ||
      !search.laid_rows || !search.laid_first || !search.laid_end)
    return;
  std::size_t at = 0, flags_at = 0, laid = 0, windows = 0;
  for (std::size_t index = 0; index < patterns.count; ++index) search.laid_first[index] = SIZE_MAX;
  each_run([&](std::size_t index, std::size_t m, bool as_window) {
    if (search.laid_first[index] == SIZE_MAX) search.laid_first[index] = laid;
    const std::size_t length = patterns.row_run_length[m], stride = patterns.row_run_stride[m];
    if (!as_window) {
      // The run's rows one by one.
      for (std::size_t r = m; r < m + length; ++r) search.laid_rows[laid++] = patterns.member_rows[r];
    } else {
      search.row_runs[search.run_count++] = {.pattern = index,
                                             .first_row = patterns.member_rows[m],
                                             .length = static_cast<int64_t>(length),
                                             .stride = static_cast<int64_t>(stride),
                                             .first_window = windows};
      const std::size_t block_words = length * span_words;
      for (std::size_t c = 0; c < stride; ++c) {
        search.windows[windows++] = {.block_at = at,
                                     .previous_at = at + block_words,
                                     .prefix_at = at + 2 * block_words,
                                     .flags_at = flags_at};
        at += 2 * block_words + span_words;
        flags_at += length;
      }
    }
    search.laid_end[index] = laid;
  });
}
