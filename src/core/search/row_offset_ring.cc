// A lock row laid into the ring of masks of the search a row offset at a
// time (one mask of clashing column offsets for each open row offset): which
// key rows of each pattern meet it there, and how the pattern is laid.
//
// Performance-critical: benchmark before changing, with the commands at the
// top of search.cc.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/search/bit_rows.h"
#include "core/search/row_search.h"
#include "core/search/search_cost.h"

namespace {

// The lock row's solid cells, listed for the method that lays a shifted row
// of teeth at each where the list has room for them; their number.
int64_t count_and_list_solid_cells(RowSearch& search) {
  search.solid_count = 0;
  if (search.solid_capacity == static_cast<std::size_t>(search.row_words * word_bits)) {
    for (int64_t w = 0; w < search.row_words; ++w)
      for (uint64_t bits = search.solid[w]; bits != 0; bits &= bits - 1)
        search.solid_cells[search.solid_count++] =
            static_cast<int32_t>(w * word_bits + std::countr_zero(bits));
    search.solid_listed = true;
    return search.solid_count;
  }
  // Too few places for every cell of a row: counted, and listed if they fit.
  for (int64_t w = 0; w < search.row_words; ++w) search.solid_count += std::popcount(search.solid[w]);
  search.solid_listed = static_cast<std::size_t>(search.solid_count) <= search.solid_capacity;
  if (!search.solid_listed) return search.solid_count;
  int64_t listed = 0;
  for (int64_t w = 0; w < search.row_words; ++w)
    for (uint64_t bits = search.solid[w]; bits != 0; bits &= bits - 1)
      search.solid_cells[listed++] = static_cast<int32_t>(w * word_bits + std::countr_zero(bits));
  return search.solid_count;
}

// The lock row's solid cells, listed where they fit; their number. The
// row's words are read once to list them, twice where they are counted
// first.
int64_t list_solid_cells(RowSearch& search) {
  const int64_t count = count_and_list_solid_cells(search);
  search.work += 2 * search.row_words + count;
  search.steps += 2 * search.row_words + count;
  return count;
}

// Open column offsets of one row offset, counted up to limit + 1; the words
// read into `words_read`.
int64_t count_open(const uint64_t* clash, int64_t words, int64_t limit, int64_t& words_read) {
  int64_t open = 0;
  int64_t w = 0;
  for (; w < words && open <= limit; ++w)
    for (uint64_t free = ~clash[w]; free != 0 && open <= limit; free &= free - 1) ++open;
  words_read += w;
  return open;
}

// The cheapest way to lay the pattern over the lock row for the live row
// offsets: the cheapest dilation, or, when few column offsets are still
// open, testing each. Counting the open ones goes only as far as that, and
// not at all when a dilation is cheap anyway.
RowMethod choose_method(RowSearch& search, const Pattern& pattern, std::size_t live) {
  const DilationCosts costs = dilation_costs(search, pattern);
  const int64_t cheapest = std::min({costs.by_cells, costs.by_table, costs.by_runs});
  const int64_t limit = (cheapest + static_cast<int64_t>(live) * search.span_words) /
                        (pattern.end_word - pattern.first_word + test_cost);
  int64_t open_total = limit < open_count_floor ? limit + 1 : 0;
  int64_t words_read = 0;
  for (std::size_t i = 0; i < live && open_total <= limit; ++i)
    open_total += count_open(clash_row(search, search.live_slots[i]), search.span_words, limit - open_total,
                             words_read);
  search.work += words_read + std::min(open_total, limit + 1);
  search.steps += words_read + std::min(open_total, limit + 1);
  if (open_total <= limit) return RowMethod::each_open_placement;
  return cheapest_dilation(costs);
}

// The ring slots of the open row offsets at which a key row of the pattern
// lies on lock row j, into live_slots; their number. Key row k lies on lock
// row j at row offset d = j - k, which sits in slot (j - k) mod ring rows.
std::size_t find_live_slots(RowSearch& search, std::size_t index, const Pattern& pattern, int64_t j) {
  const int64_t ring_rows = static_cast<int64_t>(search.ring_rows);
  const int64_t j_slot = j % ring_rows;
  const int64_t first_k = j - std::min(j, search.last_down);
  const int64_t last_k = j - search.start;
  const bool windows = search.run_count != 0;
  const int32_t* rows = windows ? search.laid_rows.get() : search.patterns->member_rows.get();
  const std::size_t first = windows ? search.laid_first[index] : pattern.first_member;
  const std::size_t end = windows ? search.laid_end[index] : pattern.member_end;
  std::size_t live = 0;
  for (std::size_t m = first; m < end; ++m) {
    const int64_t k = rows[m];
    if (k < first_k || k > last_k) continue;
    const int64_t slot = j_slot - k < 0 ? j_slot - k + ring_rows : j_slot - k;
    if (search.open[static_cast<std::size_t>(slot)]) search.live_slots[live++] = static_cast<uint32_t>(slot);
  }
  return live;
}

// ORs a dilation into the clash masks of the live row offsets and notes which
// are still open: the words of `from` on, shifted by `bit` (a lone tooth's
// dilation is the lock row itself, shifted by its column).
void or_into_live(RowSearch& search, std::size_t live, const uint64_t* from, int bit) {
  for (std::size_t i = 0; i < live; ++i) {
    uint64_t* clash = clash_row(search, search.live_slots[i]);
    uint64_t free = 0;
    if (bit == 0) {
      for (int64_t w = 0; w < search.span_words; ++w) {
        clash[w] |= from[w];
        free |= ~clash[w];
      }
    } else {
      for (int64_t w = 0; w < search.span_words; ++w) {
        clash[w] |= funnel_shift(from[w], from[w + 1], bit);
        free |= ~clash[w];
      }
    }
    search.open[search.live_slots[i]] = free != 0;
  }
  search.work += static_cast<int64_t>(live) * clash_update_cost * search.span_words;
  search.steps += static_cast<int64_t>(live) * search.span_words;
}

// Pattern `index` laid over lock row j for the open row offsets it lies
// under, unless its dilation and ORs would take the work past the limit.
void add_pattern(RowSearch& search, std::size_t index, int64_t j) {
  const Pattern& pattern = search.patterns->list[index];
  const std::size_t live = find_live_slots(search, index, pattern, j);
  if (live == 0) return;
  const int64_t laying = static_cast<int64_t>(live) * clash_update_cost * search.span_words;
  if (pattern.lone_tooth >= 0 && search.forced == RowMethod::chosen) {
    if (stops_before(search, laying)) return;
    or_into_live(search, live, search.solid.get() + (pattern.lone_tooth >> 6), pattern.lone_tooth & 63);
    return;
  }
  const bool reused = search.kept && search.kept_version[index] == search.row_version &&
                      search.forced != RowMethod::each_open_placement;
  const RowMethod method =
      search.forced != RowMethod::chosen || reused ? search.forced : choose_method(search, pattern, live);
  if (method == RowMethod::each_open_placement) {
    test_open_placements(search, pattern, live);
  } else if (!search.kept && live == 1) {
    // A dilation for one row offset goes straight into its mask.
    if (stops_before(search, dilation_bound(search, pattern, method) + search.span_words)) return;
    uint64_t* clash = clash_row(search, search.live_slots[0]);
    dilate(search, pattern, method, clash);
    search.open[search.live_slots[0]] = any_open(clash, search.span_words);
    search.work += search.span_words;
    search.steps += search.span_words;
  } else {
    if (stops_before(search, (reused ? 0 : dilation_bound(search, pattern, method)) + laying)) return;
    or_into_live(search, live, dilation_of(search, index, pattern, method), 0);
  }
}

}  // namespace

// Lock row j against every pattern, for the open row offsets it lies under,
// until the work passes the limit.
void add_lock_row(RowSearch& search, int64_t j) {
  const int64_t solid_cells = list_solid_cells(search);
  add_to_windows(search, j);
  if (solid_cells == 0 || search.stopped) return;
  // Each pattern, and each of its key rows laid one by one, looked at
  // (find_live_slots), whether its row offset is open or not.
  const std::size_t laid = search.run_count != 0 ? search.laid_count : search.teeth->count;
  search.work += static_cast<int64_t>(search.patterns->count + laid);
  search.steps += static_cast<int64_t>(search.patterns->count + laid);
  for (std::size_t index = 0; index < search.patterns->count; ++index) {
    add_pattern(search, index, j);
    if (search.stopped) return;
    if (search.work > search.limit) {
      search.stopped = true;
      return;
    }
  }
}
