// The search's cost as written for people, in the note at the top of
// search.cc and in docs/performance.md, against the constants the search
// runs on.
#include "core/search_cost.h"

#include <gtest/gtest.h>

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

TEST(SearchCost, NoteAndReadmeFollowTheConstants) {
  // The bounds with w/64 and w/8 read exactly: a row of teeth w wide takes at
  // most w/64 + 1 words and w/8 + 1 bytes.
  const std::string by_placements = number(budget_per_lock_word) + "R(L+" + number(window_spare_words) +
                                    ")+" + number(tests_per_placement) + "N(w64+" + number(1 + test_cost) +
                                    ")";
  const std::string by_row_offsets = number(table_entries) + "R(W+w64+" + number(1 + row_spare_words) +
                                     ")+Ph(w8+" + number(1 + clash_update_cost) + ")W";
  for (const char* file : {"src/core/search.cc", "docs/performance.md"}) {
    const std::string text = compact_text(std::string(KEYFIT_SOURCE_DIR) + "/" + file);
    ASSERT_FALSE(text.empty()) << file;
    EXPECT_NE(text.find(by_placements), std::string::npos) << file << " lacks " << by_placements;
    EXPECT_NE(text.find(by_row_offsets), std::string::npos) << file << " lacks " << by_row_offsets;
  }
}

}  // namespace
