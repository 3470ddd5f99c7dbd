// The searches of the dialogue's four orientations (searches.h).
#include "dialogue/searches.h"

#include <algorithm>

namespace {

static_assert(sizeof SearchTally::on_threads / sizeof(int) == orientation_count);

void search_orientation(Searches& searches, int i) {
  searches.found[i] =
      search_with_choices(searches.lock, searches.key, orientations[i], searches.shared, searches.choices);
}

void search_share(void* share) {
  const Searches::Share& s = *static_cast<Searches::Share*>(share);
  for (int i = s.first; i < s.end; ++i) {
    search_orientation(*s.searches, i);
    ++s.searches->tally.on_threads[i];
  }
}

}  // namespace

void start_searches(Searches& searches, int processors) {
  searches.share_count = processors > 1 ? std::min(processors, orientation_count) : 0;
  for (int t = 0; t < searches.share_count; ++t) {
    Searches::Share& share = searches.shares[t];
    share.searches = &searches;
    share.first = t * orientation_count / searches.share_count;
    share.end = (t + 1) * orientation_count / searches.share_count;
    if (start_worker(share.worker, search_share, &share)) ++searches.tally.threads_started;
  }
}

namespace {

// The thread that searches orientation i, if one was started for it.
Searches::Share* share_of(Searches& searches, int i) {
  for (int t = 0; t < searches.share_count; ++t) {
    Searches::Share& share = searches.shares[t];
    if (i >= share.first && i < share.end && share.worker.started) return &share;
  }
  return nullptr;
}

void search_here(Searches& searches, int i) {
  search_orientation(searches, i);
  ++searches.tally.on_dialogue_thread[i];
  searches.searched[i] = true;
}

}  // namespace

// The placement of the key turned by the orientation: from the thread that
// searched it, once that thread has ended, or searched here and now. The
// first of a pair of orientations 180 degrees apart searched here is
// followed at once by the other, where no thread takes it: the search by
// transform makes the counts of both at once, and so their storage is
// given back before the next pair's is taken.
Placement await_placement(Searches& searches, Orientation orientation) {
  const int i = orientation_index(orientation);
  if (searches.searched[i]) return searches.found[i];
  if (Searches::Share* share = share_of(searches, i)) {
    join_worker(share->worker);
    for (int done = share->first; done < share->end; ++done) searches.searched[done] = true;
    return searches.found[i];
  }
  search_here(searches, i);
  const int other = (i + 2) % orientation_count;
  if (!searches.searched[other] && !share_of(searches, other)) search_here(searches, other);
  return searches.found[i];
}

// Joins every search thread still running, whatever the trials came to.
void end_searches(Searches& searches) {
  for (int t = 0; t < searches.share_count; ++t)
    if (searches.shares[t].worker.started) join_worker(searches.shares[t].worker);
}
