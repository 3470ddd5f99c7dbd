// The fit search, on bit masks: a lock row becomes a mask of its solid cells
// and a key row a mask of its teeth, so one AND tests 64 cells at once. This
// file chooses between the searches; each search's cost is at the top of its
// own file (search_by_placements.cc, search_by_row_offsets.cc,
// search_by_transform.cc; the steps of the second lie in the row_offset_*.cc
// files beside it), and the constants they are made of are those of
// search_cost.h, which a test checks the notes against.
//
// The rule: placement by placement first, where each test starts at the key
// row that blocked the last one, which blocks again in runs of solid; that is
// fast on most locks but unbounded against a lock built to move the blocking
// row, so once the tests pass their budget (a few row tests a placement on
// average, after a start, and never more than the search a row offset at a
// time would cost in all) the rest is searched a row offset at a time, whose
// cost is bounded whatever the lock. A key of so few distinct rows that the
// search a row offset at a time costs less, even with no row offset dropped
// early, than one row test a placement is searched that way from the start.
// Once the work of both passes transform_ratio_for times what the search
// by transform costs (transform_limit), the row offsets from the first not
// complete are handed to it, whose cost depends on the lock's size alone; at
// once where the row search's own bound for the rest already passes that, or
// where this orientation's counts are made already, with its pair's other.
// So one search's steps stay within 4 (T + R C), T the transform's cost
// with the lock's own (steps_bound_factor of search_cost.h). A search that
// cannot have its storage says so, and the rest is searched cell by cell
// (the transform's: the others go on). A key whose masks or patterns would
// pass the orientation's storage budget is searched without them
// (search_without_patterns): placement by placement on its masks alone,
// then the transform. Every loop adds its trips to the steps and its
// formula to the work; search_tuning.h reports both.
//
// Performance-critical: benchmark before changing, and keep callgrind on
// workloads 1-3 within 2% (release build):
//   cmake --build --preset release --target keyfit search_bench plain_keyfit plain_check make_dialogue
//   build/search_bench
//   bench/workloads.py build
//   build/make_dialogue 1 | setsid valgrind --tool=callgrind build/keyfit > /dev/null   (and 2, 3)
#include "core/search/search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/search/bit_rows.h"
#include "core/search/key_masks.h"
#include "core/search/search_by_transform.h"
#include "core/search/search_cost.h"
#include "core/search/search_parts.h"
#include "core/search/transform_key_rows.h"

namespace {

LastOffsets last_offsets(const Matrix& lock, const Matrix& key, Orientation turn) {
  return {.down = int64_t{lock.rows} - turned_rows(key, turn),
          .right = int64_t{lock.cols} - turned_cols(key, turn)};
}

// Checked before any loop: with one range negative the other can run to 2^32.
bool has_placements(LastOffsets last) { return last.down >= 0 && last.right >= 0; }

// The work and steps of the searches so far, and the report of them when
// one is asked for.
struct Spent {
  SearchReport* report;
  int64_t work = 0, steps = 0;
};

// Steps of a loop of the chooser's own, counted as work too.
void spend(Spent& spent, int64_t steps) {
  spent.steps += steps;
  spent.work += steps;
}

// What the search a row offset at a time costs with no row offset dropped
// early: little for keys of few distinct rows, which share their
// dilations, and of long runs of equal rows.
int64_t row_offsets_cost(const Teeth& teeth, const Patterns& patterns, LastOffsets last, int32_t lock_rows,
                         RowRuns runs, Spent& spent) {
  const int64_t span_words = static_cast<int64_t>(words_for(last.right + 1));
  const int64_t words = row_words(span_words, static_cast<int64_t>(teeth.words_per_row));
  int64_t dilations = 0;
  for (std::size_t index = 0; index < patterns.count; ++index)
    dilations += std::min(static_cast<int64_t>(patterns.list[index].byte_count) * span_words,
                          patterns.list[index].run_steps * (words + call_cost));
  // Each row offset takes every key row laid one by one, and every window.
  int64_t each_row_offset = 0;
  for (std::size_t m = 0; m < teeth.count; ++m) {
    const int64_t length = patterns.row_run_length[m];
    each_row_offset += laid_as_window(length, runs) ? window_update_cost * span_words
                                                    : length * (clash_update_cost * span_words + call_cost);
  }
  spend(spent, static_cast<int64_t>(patterns.count + teeth.count));
  return dilations * lock_rows + (last.down + 1) * each_row_offset;
}

// The same from row offset `start` on, as the row search counts its work:
// each pattern dilated (into a row cleared first, with a word more a byte
// read from the table) only for the lock rows its key rows lie on at some
// row offset, at most m P for a pattern of m key rows over P row offsets;
// each key row laid one by one ORed into each row offset, each run laid as
// a window taking in each lock row and giving each row offset its OR; and
// what each lock row costs whatever is open: its packing, the walk of the
// patterns, of the key rows laid one by one and of the windows, and its
// table where some pattern's dilation by the table can cost no more than
// by its runs of teeth (with its share of the table).
int64_t row_offsets_bound(const Teeth& teeth, const Patterns& patterns, LastOffsets last, int64_t lock_cols,
                          int32_t lock_rows, int64_t start, const SearchChoices& choices, Spent& spent) {
  const RowRuns runs = choices.runs;
  const int64_t span_words = static_cast<int64_t>(words_for(last.right + 1));
  const int64_t words = row_words(span_words, static_cast<int64_t>(teeth.words_per_row));
  const int64_t row_offsets = last.down + 1 - start, rows = lock_rows - start;
  int64_t dilations = 0, laid_rows = 0, windows = 0, laying_windows = 0;
  bool table = !patterns.run_start || choices.method == RowMethod::byte_table;
  const int64_t share = table_share(words, patterns.count);
  for (std::size_t index = 0; index < patterns.count; ++index) {
    const Pattern& pattern = patterns.list[index];
    // The cheapest dilation as the row search chooses it, the table with
    // its share (by the solid cells only when it costs no more).
    const int64_t dilation =
        span_words + std::min(static_cast<int64_t>(pattern.byte_count) * (span_words + 1) + share,
                              pattern.run_steps * (2 * words + span_words + call_cost));
    const int64_t members = static_cast<int64_t>(pattern.member_end - pattern.first_member);
    dilations += dilation * (members > rows / row_offsets ? rows : std::min(rows, members * row_offsets));
    table = table || static_cast<int64_t>(pattern.byte_count) * span_words + share <=
                         pattern.run_steps * (words + call_cost);
    // A window takes in each lock row its pattern's dilation, its block's
    // ORs and the suffix ORs of a full block.
    for (std::size_t m = pattern.first_member; m < pattern.member_end; ++m) {
      const int64_t length = patterns.row_run_length[m];
      if (!laid_as_window(length, runs)) {
        laid_rows += length;
        continue;
      }
      ++windows;
      laying_windows += dilation + (window_update_cost + clash_update_cost + 3) * span_words;
    }
  }
  spend(spent, static_cast<int64_t>(patterns.count + teeth.count));
  // Packed and compared, its solid cells listed, a row offset opened and
  // one looked at for a fit: a word operation a cell, four a word of the
  // packed row and two a word of a row offset's mask.
  const int64_t each_lock_row =
      (table ? table_entries * words : 0) + 2 * lock_cols + 4 * words + 2 * span_words +
      3 * (static_cast<int64_t>(patterns.count) + laid_rows + windows) + laying_windows;
  // Each key row laid one by one: its dilation ORed into the row offset,
  // and the row offset's open column offsets counted to choose the method.
  return dilations + rows * each_lock_row +
         row_offsets * laid_rows * ((clash_update_cost + 1) * span_words + call_cost);
}

// The least the search placement by placement can cost: one row test a
// placement.
int64_t least_placements_cost(const Teeth& teeth, LastOffsets last, Spent& spent) {
  int64_t cheapest_test = INT64_MAX;
  for (std::size_t i = 0; i < teeth.count; ++i)
    cheapest_test = std::min<int64_t>(cheapest_test, row_test_cost(teeth, i));
  spend(spent, static_cast<int64_t>(teeth.count));
  return (last.down + 1) * (last.right + 1) * cheapest_test;
}

// The work past which the other searches hand the rest to the search by
// transform: transform_ratio_for times what it costs (transform_share_cost,
// the whole grid whatever the start); never when forced off, at once when on.
int64_t transform_limit(const Matrix& lock, const Matrix& key, TransformUse use, SharedLock& shared) {
  if (use == TransformUse::never) return INT64_MAX;
  if (use == TransformUse::at_once) return 0;
  const int64_t cost = transform_share_cost(lock.rows, lock.cols, lock_transform_made(shared),
                                            fitting_orientations(lock, key));
  return cost > INT64_MAX / 2 ? INT64_MAX : cost * transform_ratio_for(lock.rows, lock.cols);
}

// The budget placement by placement before `limit`, at most `cap`, noted.
int64_t placements_budget(Spent& spent, const Matrix& lock, int64_t cap, int64_t limit) {
  const int64_t lock_words = static_cast<int64_t>(words_for(lock.cols));
  const int64_t budget = std::min(cap, placement_budget(lock.rows, lock_words, limit));
  if (spent.report) spent.report->placements_budget = budget;
  return budget;
}

void note_handover(Spent& spent, SearchKind from, SearchKind to, int64_t next_down, int64_t step_not_taken) {
  SearchReport* report = spent.report;
  if (!report || report->handover_count == std::size(report->handovers)) return;
  report->handovers[report->handover_count++] = {
      .from = from, .to = to, .next_down = next_down, .work = spent.work, .step_not_taken = step_not_taken};
}

Placement answered(Spent& spent, SearchKind by, Placement placement) {
  if (SearchReport* report = spent.report) {
    report->steps = spent.steps;
    report->work = spent.work;
    report->answered_by = by;
  }
  return placement;
}

// Whether a search has said where the first fit is, or that there is none.
bool settled(const Searched& searched, LastOffsets last) {
  return searched.fit || searched.next_down > last.down;
}

// A search's steps and work, added to those of the searches before it.
void spend_searched(Spent& spent, const Searched& searched) {
  spent.steps += searched.steps;
  spent.work += searched.work;
}

// The storage of the lock rows under the key, placement by placement.
int64_t placements_storage(const Matrix& lock, const Teeth& teeth) {
  return (int64_t{teeth.key_rows[teeth.count - 1]} + 1) *
         window_row_words(static_cast<int64_t>(words_for(lock.cols))) * int64_t{sizeof(uint64_t)};
}

// A key whose teeth or patterns would pass the storage budget (very many
// distinct rows of few columns, or very many rows): placement by placement,
// which needs the teeth alone, within its budget before any placement and
// the transform's limit, then the transform from the row offset it got to;
// where the transform is off, or cannot search, placement by placement to
// the end.
// Placement by placement is left out where the teeth were not taken or its
// own storage would pass the budget. Nothing when a search's storage cannot
// be had, nor the transform used: then the rest is searched cell by cell.
std::optional<Placement> search_without_patterns(const Matrix& lock, const Matrix& key, Orientation turn,
                                                 const Teeth& teeth, LastOffsets last, SharedLock& shared,
                                                 TransformUse use, bool placements_fit, Spent& spent) {
  // To the end: a quarter of the largest budget, so that what it adds up to
  // cannot overflow.
  constexpr int64_t no_budget = INT64_MAX / 4;
  const int64_t transform_at = transform_limit(lock, key, use, shared);
  if (spent.report) spent.report->transform_limit = transform_at;
  auto by_placements = [&](int64_t budget, int64_t work_limit) {
    const std::optional<Searched> searched = search_by_placements(lock, teeth, last, budget, work_limit);
    if (searched) spend_searched(spent, *searched);
    return searched;
  };
  int64_t next_down = 0;
  if (placements_fit && use != TransformUse::at_once) {
    const int64_t budget =
        use == TransformUse::never ? no_budget : placements_budget(spent, lock, INT64_MAX, transform_at);
    const std::optional<Searched> searched =
        by_placements(budget, transform_at - std::min(transform_at, spent.work));
    if (!searched) return std::nullopt;
    if (settled(*searched, last)) return answered(spent, SearchKind::placements, placement_of(searched->fit));
    next_down = searched->next_down;
  }
  if (use != TransformUse::never) {
    note_handover(spent, next_down > 0 ? SearchKind::placements : SearchKind::none, SearchKind::transform,
                  next_down, 0);
    spent.work += transform_cost(lock.rows, lock.cols, lock_transform_made(shared));
    if (const std::optional<Placement> transformed =
            search_by_transform_counted(lock, key, turn, next_down, shared, spent.steps))
      return answered(spent, SearchKind::transform, *transformed);
  }
  if (!placements_fit) return std::nullopt;
  note_handover(spent, SearchKind::transform, SearchKind::placements, 0, 0);
  const std::optional<Searched> rest = by_placements(no_budget, INT64_MAX);
  if (!rest) return std::nullopt;
  return answered(spent, SearchKind::placements, placement_of(rest->fit));
}

// The answer before any search where there is no placement; where the counts
// made with the other of the pair wait (less than any other search costs),
// the transform's from row offset 0. Nothing otherwise, or with it off.
std::optional<Placement> answered_at_once(const Matrix& lock, const Matrix& key, Orientation turn,
                                          SharedLock& shared, const SearchChoices& choices, Spent& spent) {
  if (!has_placements(last_offsets(lock, key, turn))) return answered(spent, SearchKind::none, {});
  if (choices.transform == TransformUse::never || !pair_counts_waiting(key, turn, shared))
    return std::nullopt;
  note_handover(spent, SearchKind::none, SearchKind::transform, 0, 0);
  spent.work += transform_cost(lock.rows, lock.cols, true);
  const std::optional<Placement> counted =
      search_by_transform_counted(lock, key, turn, 0, shared, spent.steps);
  if (!counted) return std::nullopt;
  return answered(spent, SearchKind::transform, *counted);
}

}  // namespace

Placement search_with_choices(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared,
                              SearchChoices choices, SearchReport* report) {
  Spent spent{.report = report};
  const LastOffsets last = last_offsets(lock, key, turn);
  if (const std::optional<Placement> at_once = answered_at_once(lock, key, turn, shared, choices, spent))
    return *at_once;

  // Whichever search cannot have its storage, the rest is searched cell by
  // cell from where it got to.
  int64_t start = 0;
  auto by_cells = [&](SearchKind from) {
    note_handover(spent, from, SearchKind::cells, start, 0);
    const std::optional<Fit> fit = search_by_cells(lock, key, turn, start);
    // Every cell of the key at every placement left, at most.
    const int64_t cells = (last.down + 1 - start) * (last.right + 1) * std::max(turned_rows(key, turn), 0) *
                          std::max(turned_cols(key, turn), 0);
    spend(spent, cells);
    return answered(spent, SearchKind::cells, placement_of(fit));
  };
  // What a search spent, added in; its answer where it has settled the
  // orientation, else none, and the next search starts where it stopped.
  auto settle = [&](const Searched& searched, SearchKind by) -> std::optional<Placement> {
    spend_searched(spent, searched);
    if (settled(searched, last)) return answered(spent, by, placement_of(searched.fit));
    start = searched.next_down;
    return std::nullopt;
  };
  // Every storage below comes out of one budget for this orientation. The
  // teeth and the patterns are taken only where they fit it, the patterns
  // only where they leave room for what either search that uses them
  // cannot do without; else the key is searched without them.
  const int64_t budget = search_budget(lock, key);
  auto without_patterns = [&](const Teeth& teeth, bool placements_fit) {
    const std::optional<Placement> searched = search_without_patterns(
        lock, key, turn, teeth, last, shared, choices.transform, placements_fit, spent);
    return searched ? *searched : by_cells(placements_fit ? SearchKind::placements : SearchKind::none);
  };
  Teeth teeth;
  const bool packed = pack_teeth(key, turn, teeth, budget);
  spend(spent, teeth.steps);
  if (!packed && teeth.storage > budget) return without_patterns(teeth, false);
  if (!packed) return by_cells(SearchKind::none);
  if (teeth.count == 0) return answered(spent, SearchKind::none, {.right = 0, .down = 0});
  // From here the key has a tooth, so both its sizes are at least 1 and both
  // last offsets lie below the lock's sizes.
  int64_t storage_left = budget - teeth.storage;
  const int64_t placements_needed = placements_storage(lock, teeth);
  Patterns patterns;
  const PatternsFound found = find_patterns(
      teeth, patterns, storage_left - std::max(placements_needed, row_offsets_needed_storage(teeth, last)));
  spend(spent, patterns.steps);
  if (found == PatternsFound::refused) return by_cells(SearchKind::none);
  if (found == PatternsFound::past_budget) return without_patterns(teeth, placements_needed <= storage_left);
  storage_left -= patterns.storage;

  // Placement by placement first, unless a row offset at a time costs less
  // even so; never for longer than a row offset at a time would take, nor
  // past the handover to the transform.
  const int64_t row_offsets_at_most = row_offsets_cost(teeth, patterns, last, lock.rows, choices.runs, spent);
  const int64_t transform_at = transform_limit(lock, key, choices.transform, shared);
  if (report) report->transform_limit = transform_at;
  if (choices.budget >= 0 || row_offsets_at_most >= least_placements_cost(teeth, last, spent)) {
    const int64_t placements_limit = choices.transform == TransformUse::at_once ? INT64_MAX : transform_at;
    const int64_t budget = choices.budget >= 0
                               ? choices.budget
                               : placements_budget(spent, lock, row_offsets_at_most, placements_limit);
    const std::optional<Searched> by_placements = search_by_placements(
        lock, teeth, last, budget, placements_limit - std::min(placements_limit, spent.work));
    if (!by_placements) return by_cells(SearchKind::placements);
    if (const std::optional<Placement> answer = settle(*by_placements, SearchKind::placements))
      return *answer;
  }
  const SearchKind before = start > 0 || choices.budget >= 0 ? SearchKind::placements : SearchKind::none;

  // The transform at once where the work has passed its limit, or where the
  // row search's own bound says it would; else the row search until its
  // work passes the limit, then the transform. Where the transform cannot
  // search, the rest is searched a row offset at a time.
  const int64_t row_bound =
      row_offsets_bound(teeth, patterns, last, lock.cols, lock.rows, start, choices, spent);
  if (report) report->row_offsets_bound = row_bound;
  const int64_t row_work = spent.work >= transform_at ? 0 : transform_at - spent.work;
  const bool at_once = row_work == 0 || (choices.transform == TransformUse::chosen && row_bound > row_work);
  auto by_transform = [&](SearchKind from, int64_t step_not_taken) -> std::optional<Placement> {
    note_handover(spent, from, SearchKind::transform, start, step_not_taken);
    spent.work += transform_cost(lock.rows, lock.cols, lock_transform_made(shared));
    return search_by_transform_counted(lock, key, turn, start, shared, spent.steps);
  };
  auto to_the_end = [&](SearchKind from) {
    note_handover(spent, from, SearchKind::row_offsets, start, 0);
    const std::optional<Searched> rest =
        search_by_row_offsets(lock, teeth, patterns, last, start, INT64_MAX, choices, storage_left);
    if (!rest) return by_cells(SearchKind::row_offsets);
    spend_searched(spent, *rest);
    return answered(spent, SearchKind::row_offsets, placement_of(rest->fit));
  };
  if (at_once) {
    if (const std::optional<Placement> transformed = by_transform(before, 0))
      return answered(spent, SearchKind::transform, *transformed);
    return to_the_end(SearchKind::transform);
  }
  if (before != SearchKind::none) note_handover(spent, before, SearchKind::row_offsets, start, 0);
  const std::optional<Searched> by_row_offsets =
      search_by_row_offsets(lock, teeth, patterns, last, start, row_work, choices, storage_left);
  if (!by_row_offsets) return by_cells(SearchKind::row_offsets);
  if (const std::optional<Placement> answer = settle(*by_row_offsets, SearchKind::row_offsets))
    return *answer;
  if (const std::optional<Placement> transformed =
          by_transform(SearchKind::row_offsets, by_row_offsets->step_not_taken))
    return answered(spent, SearchKind::transform, *transformed);
  return to_the_end(SearchKind::transform);
}

Placement find_placement(const Matrix& lock, const Matrix& key) {
  SharedLock shared;
  leave_pair_counts(shared, Orientation::turned_180);
  return search_with_choices(lock, key, Orientation::as_entered, shared, {});
}

Placement find_turned_placement(const Matrix& lock, const Matrix& key, Orientation turn, SharedLock& shared) {
  return search_with_choices(lock, key, turn, shared, {});
}
