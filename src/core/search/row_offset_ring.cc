// The ring of masks of the search a row offset at a time: one mask of
// clashing column offsets for each open row offset, which key rows of a
// pattern meet a lock row in it, and how a dilation is ORed into them.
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
  // Every member is looked at, open row offset or not.
  search.work += static_cast<int64_t>(end - first);
  search.steps += static_cast<int64_t>(end - first);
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

}  // namespace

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

// Row offset d enters the ring with no column offset clashing but those past
// the last.
void open_row_offset(RowSearch& search, int64_t d, uint64_t past_span) {
  const std::size_t slot = static_cast<std::size_t>(d) % search.ring_rows;
  uint64_t* clash = clash_row(search, slot);
  std::fill(clash, clash + search.span_words, uint64_t{0});
  clash[search.span_words - 1] = past_span;
  search.open[slot] = 1;
  search.work += search.span_words;
  search.steps += search.span_words;
}

// The leftmost open column offset of complete row offset d, if any: the row
// offsets complete in order, so the first found is the first fit of
// search.h.
std::optional<Fit> first_open_column(RowSearch& search, int64_t d) {
  const std::size_t slot = static_cast<std::size_t>(d) % search.ring_rows;
  if (!search.open[slot]) return std::nullopt;
  const uint64_t* clash = clash_row(search, slot);
  search.work += search.span_words;
  search.steps += search.span_words;
  for (int64_t w = 0; w < search.span_words; ++w)
    if (~clash[w] != 0)
      return Fit{.right = static_cast<int32_t>(w * word_bits + std::countr_zero(~clash[w])),
                 .down = static_cast<int32_t>(d)};
  return std::nullopt;
}
