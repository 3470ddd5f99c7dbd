// What the search's cost must be, for the tests and the fuzzer: what one
// search of a lock and key reports it spent (search_tuning.h), held to the
// bounds of search_cost.h, with every strategy forced and chosen. The work
// it counts is never below the steps its loops take; its steps stay within
// the transform's cost and the lock's size; each handover to the transform
// comes where the limit puts it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/bit_rows.h"
#include "core/search/search_by_transform.h"
#include "core/search/search_cost.h"
#include "core/search/search_tuning.h"

namespace search_work {

inline std::string shown(Placement p) { return std::to_string(p.right) + "," + std::to_string(p.down); }

inline const char* kind_name(SearchKind kind) {
  switch (kind) {
    case SearchKind::none:
      return "none";
    case SearchKind::placements:
      return "placements";
    case SearchKind::row_offsets:
      return "row offsets";
    case SearchKind::transform:
      return "transform";
    case SearchKind::cells:
      return "cells";
  }
  return "?";
}

struct Strategy {
  const char* name;
  SearchTuning tuning;
  bool bounded;  // whether the transform may be used, and so bounds the cost
};

// Every method and way of laying runs forced from the first row offset with
// the limit alone deciding the handover, the chooser's own choices, the
// transform at once, and the transform never (whose cost only the row
// search's own bound holds).
inline const Strategy strategies[] = {
    {"chosen", {}, true},
    {"at the limit", {.transform = TransformUse::at_limit}, true},
    {"transform at once", {.transform = TransformUse::at_once}, true},
    {"row offsets from the first", {.budget = 0, .transform = TransformUse::at_limit}, true},
    {"each open placement",
     {.budget = 0, .method = RowMethod::each_open_placement, .transform = TransformUse::at_limit},
     true},
    {"each solid cell",
     {.budget = 0, .method = RowMethod::each_solid_cell, .transform = TransformUse::at_limit},
     true},
    {"byte table", {.budget = 0, .method = RowMethod::byte_table, .transform = TransformUse::at_limit}, true},
    {"runs of teeth",
     {.budget = 0, .method = RowMethod::runs_of_teeth, .transform = TransformUse::at_limit},
     true},
    {"every run a window", {.budget = 0, .runs = RowRuns::every, .transform = TransformUse::at_limit}, true},
    {"no run a window", {.budget = 0, .runs = RowRuns::none, .transform = TransformUse::at_limit}, true},
    {"no transform", {.transform = TransformUse::never}, false},
};

inline constexpr Orientation turns[] = {Orientation::as_entered, Orientation::turned_90,
                                        Orientation::turned_180, Orientation::turned_270};

// What the documents say of one search of this lock and key: the limit of
// the handover (the lock's transform not made yet, as in a search alone),
// the bound on its steps, and how far past the limit each search may hand
// over.
struct Documented {
  int64_t limit, steps_bound, row_overshoot, placements_overshoot;
};

inline Documented documented(const Matrix& lock, const Matrix& key, Orientation turn) {
  // A lock without cells has no placement, and nothing is spent on it.
  if (lock.rows < 1 || lock.cols < 1) return {};
  const int64_t transform = transform_cost(lock.rows, lock.cols, false);
  const int64_t key_rows = turned_rows(key, turn), key_cols = turned_cols(key, turn);
  const int64_t column_offsets = std::max<int64_t>(0, int64_t{lock.cols} - key_cols + 1);
  const int64_t span_words = static_cast<int64_t>(words_for(column_offsets));
  return {.limit = transform_ratio_for(lock.rows, lock.cols) *
                   transform_share_cost(lock.rows, lock.cols, false, fitting_orientations(lock, key)),
          .steps_bound = search_steps_bound(int64_t{lock.rows} * lock.cols, transform),
          .row_overshoot = row_handover_overshoot(lock.cols, key_rows, span_words),
          .placements_overshoot = placements_handover_overshoot(lock.cols, column_offsets, key_rows,
                                                                static_cast<int64_t>(words_for(key_cols)))};
}

// What is wrong with one report, or "" when nothing is.
inline std::string fault_in(const SearchReport& report, const Documented& doc, const Strategy& strategy) {
  if (report.work < report.steps)
    return "work " + std::to_string(report.work) + " below the steps " + std::to_string(report.steps);
  if (strategy.bounded && report.steps > doc.steps_bound)
    return "steps " + std::to_string(report.steps) + " past the bound " + std::to_string(doc.steps_bound);
  // The row search's own bound, from the first row offset with its own
  // methods, holds its work where it searches to the end: the bound that
  // sends a search to the transform at once is never below it.
  if (strategy.tuning.budget == 0 && strategy.tuning.method == RowMethod::chosen &&
      report.answered_by == SearchKind::row_offsets)
    for (std::size_t i = 0; i < report.handover_count; ++i) {
      const Handover& h = report.handovers[i];
      if (h.to != SearchKind::row_offsets || h.next_down != 0) continue;
      if (report.work - h.work > report.row_offsets_bound)
        return "the row search's work " + std::to_string(report.work - h.work) + " past its bound " +
               std::to_string(report.row_offsets_bound);
    }
  const bool limited = strategy.tuning.transform == TransformUse::chosen ||
                       strategy.tuning.transform == TransformUse::at_limit;
  if (!limited || report.answered_by == SearchKind::none) return "";
  if (report.transform_limit != doc.limit)
    return "limit " + std::to_string(report.transform_limit) + ", not " + std::to_string(doc.limit);
  // Where the transform may follow, placement by placement within its share
  // of the limit.
  if (strategy.tuning.budget < 0 && report.placements_budget > doc.limit / placements_limit_share)
    return "a budget placement by placement of " + std::to_string(report.placements_budget) +
           ", past its share of the limit " + std::to_string(doc.limit);
  for (std::size_t i = 0; i < report.handover_count; ++i) {
    const Handover& h = report.handovers[i];
    if (h.to != SearchKind::transform) continue;
    const std::string at = std::string(" at the handover from ") + kind_name(h.from) + " at row offset " +
                           std::to_string(h.next_down) + ": work " + std::to_string(h.work) +
                           ", step not taken " + std::to_string(h.step_not_taken) + ", limit " +
                           std::to_string(doc.limit);
    if (h.from == SearchKind::row_offsets) {
      if (h.work + h.step_not_taken <= doc.limit) return "before the limit" + at;
      if (h.work > doc.limit + doc.row_overshoot) return "more than a lock row past the limit" + at;
      continue;
    }
    // From the placements, or from the start: past the limit, or where the
    // row search's own bound says that it would pass it.
    const bool past = h.work > doc.limit;
    const bool foreseen =
        strategy.tuning.transform == TransformUse::chosen && report.row_offsets_bound > doc.limit - h.work;
    if (!past && !foreseen) return "before the limit, and not foreseen" + at;
    if (past && h.work > doc.limit + doc.placements_overshoot)
      return "more than a row offset past the limit" + at;
  }
  return "";
}

// Each strategy in each orientation: a fault of its report, or answers that
// differ from the chosen search's.
inline std::string disagreement(const Matrix& lock, const Matrix& key) {
  for (Orientation turn : turns) {
    const Documented doc = documented(lock, key, turn);
    Placement chosen{};
    for (const Strategy& strategy : strategies) {
      SearchReport report;
      const Placement found = find_turned_placement_reported(lock, key, turn, strategy.tuning, report);
      const std::string where =
          std::string(strategy.name) + ", turned " + std::to_string(static_cast<int>(turn)) + ": ";
      if (&strategy == &strategies[0]) chosen = found;
      if (found.right != chosen.right || found.down != chosen.down)
        return where + "found " + shown(found) + ", the chosen search " + shown(chosen);
      const std::string fault = fault_in(report, doc, strategy);
      if (!fault.empty()) return where + fault;
    }
  }
  return "";
}

}  // namespace search_work
