// The searches of the four orientations that the dialogue's trials await:
// on threads of their own where there are processors to spare, else on the
// dialogue's thread as each trial comes.
#pragma once

#include "console/threads.h"
#include "core/matrix.h"
#include "core/orientation.h"
#include "core/search/search.h"
#include "core/search/search_parts.h"
#include "dialogue/dialogue.h"

// The orientations in the order they are tried; each one's index picks its
// trial and its search.
constexpr Orientation orientations[] = {Orientation::as_entered, Orientation::turned_90,
                                        Orientation::turned_180, Orientation::turned_270};
constexpr int orientation_count = sizeof orientations / sizeof orientations[0];

inline int orientation_index(Orientation orientation) { return static_cast<int>(orientation) / 90; }

// The searches of the four orientations, started once the key is read, so
// that they run while the lock and the earlier trials are printed. Each
// search takes the key as entered and needs no turned copy. With processors
// to spare, up to one thread to an orientation; with fewer than four, each
// thread takes whole orientations, the first ones the first thread; with one
// processor, or for a thread that cannot be started, the dialogue's own
// thread searches each orientation when its trial comes (await_placement),
// and the other of its pair right after.
struct Searches {
  const Matrix& lock;
  const Matrix& key;
  SearchChoices choices;  // the program's own unless a test sets them
  SharedLock shared{};
  Placement found[orientation_count] = {};
  bool searched[orientation_count] = {};  // found is final, as the dialogue's thread sees it
  // One thread's orientations, from first up to end.
  struct Share {
    Searches* searches = nullptr;
    int first = 0;
    int end = 0;
    Worker worker;
  };
  Share shares[orientation_count] = {};
  int share_count = 0;
  // Each thread counts only its own orientations; the tally is read once
  // every thread is joined.
  SearchTally& tally;
};

void start_searches(Searches& searches, int processors);
Placement await_placement(Searches& searches, Orientation orientation);
void end_searches(Searches& searches);
