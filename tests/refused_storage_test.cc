// Whole dialogues in memory with each storage request refused in turn, and
// with every request from each one on refused: each run ends with the
// answers of a run that had all its storage, or with the storage message
// for the matrix that could not be made and status 1, and gives back all it
// took. The searches' own storage (the masks, the windows of equal key rows,
// the byte table, the lock's transform) is made up for by another way of
// searching; only a matrix the dialogue shows (the lock, the key, a turned
// copy) ends the run. Under AddressSanitizer, a search thread left running
// when the dialogue returns reads freed matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/orientation.h"
#include "core/search/search_parts.h"
#include "dialogue/dialogue.h"
#include "dialogue/dialogue_tuning.h"
#include "dialogue_text.h"
#include "matrix_rows.h"
#include "memory_console.h"
#include "plain_search.h"
#include "watched_storage.h"

namespace {

struct Dialogue {
  const char* name;
  Rows lock;
  Rows key;
};

// Small dialogues whose searches reach every storage of the search: keys
// that fit, that fit only turned, that fit nowhere, with runs of equal rows,
// with no tooth, and larger than the lock as entered.
const Dialogue dialogues[] = {
    {"fits below the top, turned elsewhere",
     {{1, 0, 0, 1, 1}, {0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}},
     {{1, 1, 0}, {0, 1, 1}}},
    {"fits in no orientation", {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}, {{1, 1}, {1, 1}}},
    {"runs of equal key rows",
     {{0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 2, 0},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 3}},
     {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
    {"a key with no tooth", {{0, 1}, {1, 0}}, {{0, 2}, {2, 0}}},
    {"wider than the lock as entered, fits turned", {{1, 1, 0, 1}, {0, 0, 0, 0}}, {{1}, {1}, {1}}},
};

// The choices of the searches: the program's own, the transform at once,
// and without the transform each way of laying rows, with the equal key
// rows laid as windows or one by one.
struct Tuning {
  const char* name;
  SearchChoices choices;
};

const Tuning tunings[] = {
    {"the program's choices", {}},
    {"the transform at once", {.budget = 0, .transform = TransformUse::at_once}},
    {"no transform, the byte table, every run a window",
     {.budget = 0,
      .method = RowMethod::byte_table,
      .runs = RowRuns::every,
      .transform = TransformUse::never}},
    {"no transform, runs of teeth, no windows",
     {.budget = 0,
      .method = RowMethod::runs_of_teeth,
      .runs = RowRuns::none,
      .transform = TransformUse::never}},
    {"no transform, each solid cell",
     {.budget = 0, .method = RowMethod::each_solid_cell, .transform = TransformUse::never}},
};

// On the dialogue's own thread; two threads of two orientations each; one
// thread an orientation.
constexpr int processor_counts[] = {1, 2, 4};

std::string shown(Placement p) {
  return p.right == -1 ? "none" : std::to_string(p.right) + "," + std::to_string(p.down);
}

bool has_tooth(const Rows& key) {
  for (const std::vector<int32_t>& row : key)
    for (int32_t cell : row)
      if (cell == 1) return true;
  return false;
}

std::string storage_message(int32_t rows, int32_t cols, std::string_view what) {
  return "keyfit: cannot allocate storage for a " + std::to_string(rows) + " x " + std::to_string(cols) +
         " " + std::string(what) + "\n";
}

// How a run may end when a matrix it shows cannot be made: what it wrote
// before, the message, and the size of the matrix's cells, the request
// refused.
struct StorageEnding {
  std::string output;
  std::string errors;
  int64_t bytes;
};

StorageEnding storage_ending(std::string output, int32_t rows, int32_t cols, std::string_view what) {
  return {.output = std::move(output),
          .errors = storage_message(rows, cols, what),
          .bytes = int64_t{rows} * cols * 4};
}

// What every run of one dialogue is held to.
struct Expected {
  std::string input;
  std::string whole;  // the output of a run with all its storage
  std::vector<StorageEnding> endings;
};

Expected expected_for(const Dialogue& d) {
  const Matrix lock = from_rows(d.lock);
  const Matrix key = from_rows(d.key);
  Expected want{.input = dialogue_input(lock, key), .whole = {}, .endings = {}};
  MemoryConsole m;
  bind_memory_console(m, want.input);
  EXPECT_EQ(run_dialogue(m.console, 1), 0) << d.name;
  want.whole = m.output;
  // The plain search's answers, for the key as entered and turned.
  std::vector<std::string> plain = {shown(plain_find_placement(lock, key))};
  for (auto rotate : {rotate_90, rotate_180, rotate_270})
    plain.push_back(shown(plain_find_placement(lock, *rotate(key))));
  EXPECT_EQ(reports(want.whole), plain) << d.name;

  want.endings.push_back(storage_ending(size_prompts, lock.rows, lock.cols, "lock"));
  want.endings.push_back(storage_ending(size_prompts, key.rows, key.cols, "key"));
  // A turned copy refused: the output up to its title.
  const struct {
    std::string_view title;
    int32_t rows, cols;
  } turned[] = {{"povorot na 90 gradusov\n", key.cols, key.rows},
                {"povorot na 180 gradusov\n", key.rows, key.cols},
                {"povorot na 270 gradusov\n", key.cols, key.rows}};
  for (const auto& t : turned) {
    const std::size_t title_at = want.whole.find(t.title);
    EXPECT_NE(title_at, std::string::npos) << d.name;
    want.endings.push_back(storage_ending(want.whole.substr(0, title_at), t.rows, t.cols, "turned key"));
  }
  return want;
}

struct RunEnd {
  int status;
  std::string output;
  std::string errors;
  int key_waits;
  StorageFigures figures;
};

RunEnd run_watched(const Expected& want, int processors, const SearchChoices& choices, StorageWatch watch) {
  MemoryConsole m;
  bind_memory_console(m, want.input);
  watch_storage(watch);
  const int status = run_dialogue_tuned(m.console, processors, choices);
  const StorageFigures figures = storage_figures();
  watch_storage();
  return {status, m.output, m.errors, m.key_waits, figures};
}

bool ended_whole(const RunEnd& run, const Expected& want) {
  return run.status == 0 && run.output == want.whole && run.errors.empty() && run.key_waits == 1;
}

// With one request refused, the matrix the message names must be the one
// refused: a search's storage refused never ends the run.
bool ended_for_storage(const RunEnd& run, const Expected& want, bool one_refused) {
  if (run.status != 1 || run.key_waits != 0) return false;
  for (const StorageEnding& ending : want.endings)
    if (run.output == ending.output && run.errors == ending.errors &&
        (!one_refused || run.figures.first_refused_bytes == ending.bytes))
      return true;
  return false;
}

// Refuses each request of the run in turn, and one past the last (with
// refuse_the_rest, every request from that one on), for every dialogue,
// choice and count of processors.
void refuse_each_request(bool refuse_the_rest) {
  for (const Dialogue& d : dialogues) {
    const Expected want = expected_for(d);
    for (const Tuning& tuning : tunings)
      for (int processors : processor_counts) {
        const std::string where = std::string(d.name) + ", " + tuning.name + ", " +
                                  std::to_string(processors) + " processors, request ";
        const RunEnd unwatched = run_watched(want, processors, tuning.choices, {});
        ASSERT_TRUE(ended_whole(unwatched, want)) << where << "none refused";
        // With threads, the requests may differ from run to run: the second
        // search of a pair of orientations finds the counts made with the
        // first, or comes before they are and makes what it needs to search
        // otherwise. So past the last request of this run, on until a run
        // has none refused.
        const int64_t requests = unwatched.figures.requests;
        int64_t made_up_for = 0;  // runs that were refused and still gave every answer
        bool past_the_last = false;
        for (int64_t n = 1; n <= requests + 1 || (processors > 1 && !past_the_last && n <= 2 * requests);
             ++n) {
          const RunEnd run = run_watched(want, processors, tuning.choices,
                                         {.refuse_at = n, .refuse_the_rest = refuse_the_rest});
          const bool whole = ended_whole(run, want);
          EXPECT_TRUE(whole || ended_for_storage(run, want, !refuse_the_rest))
              << where << n << (refuse_the_rest ? " on" : "") << " refused (the first of "
              << run.figures.first_refused_bytes << " bytes): status " << run.status << ", key waits "
              << run.key_waits << ", errors \"" << run.errors << "\", output:\n"
              << run.output;
          EXPECT_EQ(run.figures.held_bytes, 0) << where << n << ": storage still held after the dialogue";
          if (run.figures.refused > 0 && whole) ++made_up_for;
          // On one thread every run makes the same requests up to the refused one.
          if (processors == 1 && n <= requests) {
            EXPECT_EQ(run.figures.refused, refuse_the_rest ? run.figures.requests - n + 1 : 1) << where << n;
          }
          if (n > requests && run.figures.refused == 0) {
            past_the_last = true;
            EXPECT_TRUE(whole) << where << n << ", past the last: output:\n" << run.output;
          }
        }
        EXPECT_TRUE(past_the_last) << where << "some request refused in every run past the last";
        // Each dialogue with a tooth and a placement has a search whose
        // storage a refusal reaches and another search makes up for.
        if (has_tooth(d.key) && !refuse_the_rest) {
          EXPECT_GT(made_up_for, 0) << where << "none made up for";
        }
      }
  }
}

TEST(RefusedStorage, EachRequestInTurnGivesTheAnswersOrTheStorageMessage) { refuse_each_request(false); }

TEST(RefusedStorage, EveryRequestFromEachOnGivesTheAnswersOrTheStorageMessage) { refuse_each_request(true); }

// A turned copy refused while the other orientations are still searched:
// the dialogue must join those threads before it frees the lock and the key.
// Every request after the lock's and the key's is refused, so each search
// goes cell by cell, which is slow for the key turned upright: each of its
// placements meets a solid row only after many teeth. The key as entered
// fits at once, so the first turned copy is refused while those run.
TEST(RefusedStorage, NoSearchThreadOutlivesTheDialogue) {
  constexpr int32_t teeth = 120;
  Rows lock(2 * teeth, std::vector<int32_t>(teeth, 0));
  lock[teeth - 1].assign(teeth, 1);
  lock[2 * teeth - 1].assign(teeth, 1);
  const Rows key = {std::vector<int32_t>(teeth, 1)};
  const Dialogue d = {"slow upright searches", lock, key};
  const Expected want = expected_for(d);
  for (int processors : {2, 4}) {
    const RunEnd run = run_watched(want, processors, {}, {.refuse_at = 3, .refuse_the_rest = true});
    EXPECT_EQ(run.status, 1) << processors << " processors";
    EXPECT_EQ(run.errors, storage_message(teeth, 1, "turned key")) << processors << " processors";
    // Compared whole, shown by its end: the lock's echo alone is long.
    EXPECT_TRUE(run.output == want.endings[2].output)
        << processors << " processors: an output of " << run.output.size() << " bytes, not "
        << want.endings[2].output.size() << ", ending:\n"
        << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 300));
    EXPECT_EQ(run.figures.held_bytes, 0) << processors << " processors";
  }
}

}  // namespace
