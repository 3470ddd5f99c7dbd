// The search's cost as written for people, in the note at the top of each
// search's file and in the performance document, against the constants the
// search runs on.
#include "core/search/search_cost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The file's text without blanks, line breaks and comment marks, so that a
// formula reads the same however it is wrapped.
std::string compact_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  std::string compact;
  for (char c : text.str())
    if (c != ' ' && c != '\n' && c != '/') compact += c;
  return compact;
}

std::string number(int64_t n) { return std::to_string(n); }

// The formulas are written for users in docs/performance.md, or in the
// README's Performance section where that file is not (yet) there.
std::string performance_document() {
  const std::string source = KEYFIT_SOURCE_DIR;
  return std::filesystem::exists(source + "/docs/performance.md") ? "docs/performance.md" : "README.md";
}

TEST(SearchCost, NotesAndPerformanceDocumentFollowTheConstants) {
  // The bounds with w/64 and w/8 read exactly: a row of teeth w wide takes at
  // most w/64 + 1 words and w/8 + 1 bytes.
  const std::string by_placements = number(budget_per_lock_word) + "R(L+" + number(window_spare_words) +
                                    ")+" + number(tests_per_placement) + "N(w64+" + number(1 + test_cost) +
                                    ")";
  // Each dilation into a row cleared first, the OR into the row offset, and
  // a word more a byte of teeth read from the table.
  const std::string by_row_offsets = number(table_entries) + "R(W+w64+" + number(1 + row_spare_words) +
                                     ")+Ph(w8+" + number(2 + clash_update_cost) + ")(W+1)";
  // One search's steps, whatever the key: the transform's cost with the
  // lock's own, T, and the lock's cells.
  const std::string steps_bound = number(steps_bound_factor) + "(T+RC)";
  // A run of equal key rows laid as one window, a lock row at a time.
  const std::string by_windows =
      "most" + number(window_update_cost) + "Wmore,whatevernis,or" + number(window_update_cost) + "RWarun";
  // The storage bound of a whole run, and one search's budget: L / 4 + 2
  // MiB for a lock whose cells take L bytes.
  const std::string storage_bound =
      std::string(storage_ratio == 2 ? "twice" : number(storage_ratio) + "times") +
      "thestorageofthelock'sandkey'scellsplus" + number(storage_slack / mebibyte) +
      "MiBwhereitdoesnotuseitsFouriertransform,andatmost" + number(transform_storage_ratio) + "timesplus" +
      number(transform_storage_slack / mebibyte) + "MiBwhereitdoes";
  const std::string storage_budget =
      "=L" + number(searches_at_once) + "+" +
      number((storage_slack - storage_held_apart - turned_text_storage) / searches_at_once / mebibyte) +
      "MiB";
  struct Case {
    std::string file;
    std::string formula;
  };
  const std::string document = performance_document();
  const Case cases[] = {{"src/core/search/search_by_placements.cc", by_placements},
                        {"src/core/search/search_by_row_offsets.cc", by_row_offsets},
                        {"src/core/search/search_by_row_offsets.cc", by_windows},
                        {document, by_placements},
                        {document, by_row_offsets},
                        {document, steps_bound},
                        {"src/core/search/search_cost.h", steps_bound},
                        {"src/core/search/search.cc", steps_bound},
                        {document, storage_bound},
                        {document, storage_budget}};
  for (const Case& c : cases) {
    const std::string text = compact_text(std::string(KEYFIT_SOURCE_DIR) + "/" + c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    EXPECT_NE(text.find(c.formula), std::string::npos) << c.file << " lacks " << c.formula;
  }
}

}  // namespace
