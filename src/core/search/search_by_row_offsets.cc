// The search a row offset at a time: all column offsets of one row offset
// are tested together, as the OR over the key's tooth rows of the lock row
// under each, dilated by it.
//
// Cost, in word operations, for a lock of R rows and C columns, a key whose
// teeth span h rows and w columns, P row offsets and W words over the column
// offsets: at most 256 R (W + w/64 + 3) + P h (w/8 + 4) (W + 1) (a table of
// 256 entries of a lock row, each W + w/64 + 3 words with the spare ones of
// search_cost.h, at most once a lock row; then for each row offset and tooth
// row, a dilation read from the table a byte of teeth at a time into a row
// cleared first, and ORed in, 2 W more), and R (2 C + 3 h) + 3 R (W + w/64
// + 3) for what each lock row costs whatever is open (packed once, a word
// operation a cell, its solid cells listed, the walk of the key's rows and
// runs). A run of n equal key rows laid as one window (see add_to_windows)
// takes the place of its n rows in the h: for each lock row, one dilation
// and at most 8 W more, whatever n is, or 8 R W a run.
//
// Each step adds its loops' trips to the steps and its formula to the work
// where it is taken; the limit is looked at after each pattern and run laid
// over a lock row, and before each step that would pass it, so the search
// hands over within one lock row's fixed work past it (search_cost.h).
//
// This is the Shift-Or idea of bit-parallel string matching (a mask of the
// offsets that fail, made by shifting and ORing), in two dimensions and
// with a row of teeth for a character, except that:
// - the mask of column offsets at which key row k clashes with lock row
//   d + k is that lock row "dilated" by the row of teeth: shifted left by each
//   tooth's column and ORed. Example: solid cells at columns 5 and 6, teeth at
//   columns 0 and 2: the clashing column offsets are 5, 6 (tooth 0) and
//   3, 4 (tooth 2);
// - each lock row is packed once and laid into every open row offset it lies
//   under, whose masks wait in a ring until their last tooth row is in; a row
//   offset with no open column offset left is dropped;
// - a dilation is made whichever way costs least for that lock row and
//   pattern (search_cost.h): by the byte table, by doubling runs of teeth,
//   by a shifted OR for each solid cell, or by testing the few open
//   placements one by one;
// - equal key rows share one dilation, and so do equal lock rows one after
//   another.
//
// Performance-critical: benchmark before changing, with the commands at the
// top of search.cc.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/search/bit_rows.h"
#include "core/search/row_search.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "text/storage.h"

namespace {

// Gives each entry of the byte table that the key's bytes of teeth can ask
// for a place, and the number of them: the entry of each byte, and those it
// is made from (see table_entry), the byte without its lowest tooth and its
// lowest tooth alone, both no larger than it.
std::size_t place_table_entries(RowSearch& search) {
  const Patterns& patterns = *search.patterns;
  bool asked[table_entries] = {};
  for (std::size_t index = 0; index < patterns.count; ++index) {
    const Pattern& pattern = patterns.list[index];
    for (std::size_t b = pattern.first_byte; b < pattern.first_byte + pattern.byte_count; ++b)
      asked[patterns.byte_value[b]] = true;
  }
  std::size_t places = 0;
  for (int bits = table_entries - 1; bits > 0; --bits) {
    if (!asked[bits]) continue;
    asked[bits & (bits - 1)] = asked[bits & -bits] = true;
  }
  for (int bits = 1; bits < table_entries; ++bits) {
    if (!asked[bits]) continue;
    search.placed_entries[places] = static_cast<uint8_t>(bits);
    search.entry_slot[bits] = static_cast<uint16_t>(places++);
  }
  search.placed_count = places;
  return places;
}

// What make_storage cannot do without: the ring and whether each row offset
// is open, the live slots, five packed lock rows and the places of one
// pattern's bytes.
int64_t needed_storage(const Teeth& teeth, int64_t span_words) {
  const int64_t words = row_words(span_words, static_cast<int64_t>(teeth.words_per_row));
  const int64_t ring_rows = int64_t{teeth.key_rows[teeth.count - 1]} + 1;
  return ring_rows * (span_words * int64_t{sizeof(uint64_t)} + 1) +
         static_cast<int64_t>(teeth.count * sizeof(uint32_t)) + 5 * words * int64_t{sizeof(uint64_t)} +
         static_cast<int64_t>(teeth.words_per_row * 8 * sizeof(std::size_t));
}

// Where it fits, each pattern byte's place in the table, made once for the
// whole search: a dilation by the table then reads its bytes' places, not
// their entries' slots.
void place_every_byte(RowSearch& search) {
  const Patterns& patterns = *search.patterns;
  std::size_t bytes = 0;
  for (std::size_t index = 0; index < patterns.count; ++index)
    bytes = std::max<std::size_t>(bytes, patterns.list[index].first_byte + patterns.list[index].byte_count);
  Storage<std::size_t> places = take_if_room<std::size_t>(search, bytes);
  if (!places) return;
  const std::size_t entry_bytes = static_cast<std::size_t>(search.row_words) * sizeof(uint64_t);
  for (std::size_t b = 0; b < bytes; ++b)
    places[b] = search.entry_slot[patterns.byte_value[b]] * entry_bytes + patterns.byte_index[b];
  search.work += static_cast<int64_t>(bytes);
  search.steps += static_cast<int64_t>(bytes);
  search.byte_places = std::move(places);
  search.every_byte_placed = true;
}

// The storage of the search, out of its budget; false when what it cannot
// do without cannot be had.
bool make_storage(RowSearch& search) {
  const std::size_t words = static_cast<std::size_t>(search.row_words);
  const std::size_t span_words = static_cast<std::size_t>(search.span_words);
  [[maybe_unused]] const int64_t budget = search.storage_left;
  search.ring = take_needed<uint64_t>(search, search.ring_rows * span_words);
  search.open = take_needed<uint8_t>(search, search.ring_rows);
  search.live_slots = take_needed<uint32_t>(search, search.teeth->count);
  search.solid = take_needed<uint64_t>(search, words);
  search.dilated = take_needed<uint64_t>(search, words);
  search.runs = take_needed<uint64_t>(search, words);
  search.spare_run = take_needed<uint64_t>(search, words);
  search.previous_solid = take_needed<uint64_t>(search, words);
  // All that it cannot do without but the places of one pattern's bytes,
  // taken below where every byte's cannot be had.
  assert(budget - search.storage_left +
             static_cast<int64_t>(search.teeth->words_per_row * 8 * sizeof(std::size_t)) ==
         needed_storage(*search.teeth, search.span_words));
  // Over very wide locks the table would be the largest storage of all;
  // where it does not fit the runs of teeth or the solid cells stand in for
  // it.
  search.table = take_if_room<uint64_t>(search, place_table_entries(search) * words);
  if (search.table) place_every_byte(search);
  if (!search.every_byte_placed)
    search.byte_places = take_needed<std::size_t>(search, search.teeth->words_per_row * 8);
  std::fill(search.entry_version, search.entry_version + table_entries, int64_t{-1});
  // A lock row's solid cells are listed where the list fits; else they are
  // read from the packed row.
  search.solid_capacity = std::min<std::size_t>(
      words * word_bits,
      static_cast<std::size_t>(std::max<int64_t>(0, search.storage_left / int64_t{sizeof(int32_t)})));
  search.solid_cells = take_if_room<int32_t>(search, search.solid_capacity);
  if (!search.solid_cells) search.solid_capacity = 0;
  // The kept dilations are a saving, not a need.
  search.kept = take_if_room<uint64_t>(search, search.patterns->count * span_words);
  if (search.kept) search.kept_version = take_if_room<int64_t>(search, search.patterns->count);
  if (!search.kept_version) search.kept = nullptr;
  if (search.kept_version)
    std::fill(search.kept_version.get(), search.kept_version.get() + search.patterns->count, int64_t{-1});
  return search.ring && search.open && search.live_slots && search.solid && search.dilated && search.runs &&
         search.spare_run && search.byte_places && search.previous_solid;
}

// Packs lock row j, with a new version unless it equals the row before in
// every word.
void pack_lock_row(RowSearch& search, const Matrix& lock, int64_t j) {
  pack_solid(matrix_row(lock, static_cast<int32_t>(j)), search.teeth->first_col, search.row_bits,
             search.solid.get());
  // A word operation a cell packed, then the row compared and kept.
  search.work += search.row_bits + 2 * search.row_words;
  search.steps += search.row_bits + 2 * search.row_words;
  if (!std::equal(search.solid.get(), search.solid.get() + search.row_words, search.previous_solid.get())) {
    ++search.row_version;
    std::copy(search.solid.get(), search.solid.get() + search.row_words, search.previous_solid.get());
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

}  // namespace

int64_t row_offsets_needed_storage(const Teeth& teeth, LastOffsets last) {
  return needed_storage(teeth, static_cast<int64_t>(words_for(last.right + 1)));
}

std::optional<Searched> search_by_row_offsets(const Matrix& lock, const Teeth& teeth,
                                              const Patterns& patterns, LastOffsets last, int64_t start,
                                              int64_t work_limit, SearchChoices choices,
                                              int64_t storage_left) {
  assert(teeth.count > 0 && last.down >= 0 && last.right >= 0 && start >= 0 && start <= last.down + 1);
  RowSearch search;
  search.teeth = &teeth;
  search.patterns = &patterns;
  search.forced = choices.method;
  search.start = start;
  search.last_down = last.down;
  search.storage_left = storage_left;
  const int64_t span = last.right + 1;
  search.span_words = static_cast<int64_t>(words_for(span));
  search.row_words = row_words(search.span_words, static_cast<int64_t>(teeth.words_per_row));
  search.row_bits = last.right + teeth.width;
  const int64_t last_tooth_row = teeth.key_rows[teeth.count - 1];
  search.ring_rows = static_cast<std::size_t>(last_tooth_row) + 1;
  search.limit = work_limit;
  if (!make_storage(search)) return std::nullopt;
  plan_windows(search, choices.runs);

  // Stopped, the search hands on the first row offset not complete; the
  // row offsets from there are searched afresh by whoever goes on.
  auto handed_on = [&](int64_t next_down) {
    return Searched{.fit = std::nullopt,
                    .next_down = std::max(start, next_down),
                    .work = search.work,
                    .steps = search.steps,
                    .step_not_taken = search.step_not_taken};
  };
  const uint64_t past_span = span % word_bits == 0 ? 0 : ~uint64_t{0} << (span % word_bits);
  for (int64_t j = start; j <= last.down + last_tooth_row; ++j) {
    if (j <= last.down) open_row_offset(search, j, past_span);
    pack_lock_row(search, lock, j);
    add_lock_row(search, j);
    const int64_t complete = j - last_tooth_row;
    if (search.stopped) return handed_on(complete);
    if (complete >= start)
      if (const std::optional<Fit> fit = first_open_column(search, complete))
        return Searched{.fit = fit, .work = search.work, .steps = search.steps};
    if (search.work > work_limit && complete < last.down) return handed_on(complete + 1);
  }
  return Searched{
      .fit = std::nullopt, .next_down = last.down + 1, .work = search.work, .steps = search.steps};
}
