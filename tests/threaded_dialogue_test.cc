// The dialogue with its searches on threads of their own: the same bytes for
// any number of processors, each report that of the plain search; and the
// four turned searches of one lock run at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/threads.h"
#include "core/orientation.h"
#include "dialogue/dialogue.h"
#include "dialogue_text.h"
#include "memory_console.h"
#include "plain_search.h"
#include "transcripts.h"
#include "workloads.h"

namespace {

// One processor runs every search on the dialogue's thread; two and three
// give threads that take two orientations each; four and more, one thread
// to an orientation.
constexpr int processor_counts[] = {1, 2, 3, 4, 5, 64};

struct ThreadedRun {
  int status;
  std::string output;
  std::string errors;
  int key_waits;
};

ThreadedRun run_with(const std::string& input, int processors, std::size_t chunk = 4096) {
  MemoryConsole m;
  bind_memory_console(m, input, chunk, 4096);
  const int status = run_dialogue(m.console, processors);
  return {status, m.output, m.errors, m.key_waits};
}

TEST(ThreadedDialogue, HandWrittenTranscriptsWhateverTheProcessors) {
  for (const Transcript& t : all_transcripts())
    for (int processors : processor_counts) {
      const ThreadedRun run = run_with(t.input, processors);
      EXPECT_EQ(run.status, 0) << t.name << ", " << processors << " processors";
      EXPECT_EQ(run.errors, "") << t.name << ", " << processors << " processors";
      EXPECT_EQ(run.key_waits, 1) << t.name << ", " << processors << " processors";
      EXPECT_EQ(run.output, t.want) << t.name << ", " << processors << " processors";
    }
}

std::string shown(Placement p) {
  return p.right == -1 ? "none" : std::to_string(p.right) + "," + std::to_string(p.down);
}

// What the plain search finds for the key as entered and each turned copy.
std::vector<std::string> plain_reports(const Matrix& lock, const Matrix& key) {
  std::vector<std::string> want = {shown(plain_find_placement(lock, key))};
  for (auto rotate : {rotate_90, rotate_180, rotate_270})
    want.push_back(shown(plain_find_placement(lock, *rotate(key))));
  return want;
}

struct Case {
  std::string name;
  Matrix lock, key;
};

// Random locks and keys, now and then of a negative size, and the adversaries
// of the search small enough for the plain search: searches of very
// different lengths, so that the threads end in every order.
std::vector<Case> cases() {
  std::vector<Case> all;
  std::mt19937 random(20261218);
  auto pick = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  for (int round = 0; round < 150; ++round) {
    const int32_t lock_rows = pick(0, 40);
    const int32_t lock_cols = pick(0, 140);
    const int solid_percent = pick(0, 40);
    Matrix lock = filled(lock_rows, lock_cols,
                         [&](int32_t, int32_t) { return pick(0, 99) < solid_percent ? pick(-2, 3) : 0; });
    const int32_t key_rows = pick(0, 9) == 0 ? pick(-2, 0) : pick(1, std::max(1, lock_rows));
    const int32_t key_cols = pick(0, 9) == 0 ? pick(-2, 0) : pick(1, std::max(1, lock_cols / 2));
    const int tooth_percent = pick(0, 100);
    Matrix key = filled(key_rows, key_cols,
                        [&](int32_t, int32_t) { return pick(0, 99) < tooth_percent ? 1 : pick(0, 2) * 2; });
    all.push_back({"random " + std::to_string(round), std::move(lock), std::move(key)});
  }
  for (const NamedWorkload& w : workloads) {
    Workload workload = w.make(w.test_size);
    all.push_back({"workload " + std::string(w.name), std::move(workload.lock), std::move(workload.key)});
  }
  return all;
}

TEST(ThreadedDialogue, SameBytesForAnyProcessorsAndThePlainSearchsReports) {
  for (const Case& c : cases()) {
    const std::string input = dialogue_input(c.lock, c.key);
    const std::vector<std::string> want = plain_reports(c.lock, c.key);
    const ThreadedRun alone = run_with(input, 1);
    ASSERT_EQ(alone.status, 0) << c.name;
    ASSERT_EQ(reports(alone.output), want) << c.name;
    for (int processors : processor_counts) {
      // Input in pieces too, so that the prompts go out through other paths.
      const ThreadedRun run = run_with(input, processors, processors % 2 ? 4096 : 13);
      ASSERT_EQ(run.status, 0) << c.name << ", " << processors << " processors";
      ASSERT_EQ(run.key_waits, 1) << c.name << ", " << processors << " processors";
      ASSERT_EQ(run.output, alone.output) << c.name << ", " << processors << " processors";
    }
  }
}

// With one processor every orientation is searched on the dialogue's own
// thread; with two or more, threads start, up to one to an orientation, and
// each orientation is searched on one of them and only there: none left to
// the dialogue's thread, none searched again once its thread is joined.
TEST(ThreadedDialogue, EachOrientationSearchedOnceOnThreadsFromTwoProcessors) {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const Transcript& t : all_transcripts()) inputs.emplace_back(t.name, t.input);
  for (const NamedWorkload& w : workloads) {
    const Workload workload = w.make(w.test_size);
    inputs.emplace_back("workload " + std::string(w.name), dialogue_input(workload.lock, workload.key));
  }
  for (const auto& [name, input] : inputs)
    for (int processors : processor_counts) {
      const std::string where = name + ", " + std::to_string(processors) + " processors";
      MemoryConsole m;
      bind_memory_console(m, input);
      SearchTally tally;
      ASSERT_EQ(run_dialogue(m.console, processors, tally), 0) << where;
      const bool threaded = processors > 1;
      EXPECT_EQ(tally.threads_started, threaded ? std::min(processors, 4) : 0) << where;
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tally.on_threads[i], threaded ? 1 : 0) << where << ", orientation " << i;
        EXPECT_EQ(tally.on_dialogue_thread[i], threaded ? 0 : 1) << where << ", orientation " << i;
      }
    }
}

// The four orientations of one lock, searched at once on four threads with
// one SharedLock, as the dialogue searches them.
struct TurnedSearch {
  const Matrix* lock;
  const Matrix* key;
  SharedLock* shared;
  Orientation turn;
  Placement found;
};

void search_turned(void* context) {
  TurnedSearch& s = *static_cast<TurnedSearch*>(context);
  s.found = find_turned_placement(*s.lock, *s.key, s.turn, *s.shared);
}

TEST(ThreadedSearch, FourOrientationsOfOneLockAtOnceAgreeWithThePlainSearch) {
  for (const Case& c : cases()) {
    const std::vector<std::string> want = plain_reports(c.lock, c.key);
    SharedLock shared;
    TurnedSearch searches[4];
    Worker workers[4];
    const Orientation turns[] = {Orientation::as_entered, Orientation::turned_90, Orientation::turned_180,
                                 Orientation::turned_270};
    for (int i = 0; i < 4; ++i) {
      searches[i] = {&c.lock, &c.key, &shared, turns[i], {}};
      ASSERT_TRUE(start_worker(workers[i], search_turned, &searches[i])) << c.name;
    }
    for (int i = 0; i < 4; ++i) {
      join_worker(workers[i]);
      EXPECT_EQ(shown(searches[i].found), want[static_cast<std::size_t>(i)])
          << c.name << ", turned " << static_cast<int>(turns[i]);
    }
  }
}

}  // namespace
