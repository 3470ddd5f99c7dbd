// The run itself: the questions, the echo of both matrices, the report for
// the key as entered and for each turned key, and the closing key wait.
#pragma once

#include "console/console.h"

// Runs the whole dialogue; gives the exit status: 0, or 1 when storage could
// not be had, the output could not be written or the input could not be read.
// The searches of the four orientations run on threads of their own, one for
// each of up to four of the processors, while the dialogue prints; with one
// processor, all on the dialogue's own thread. The output is the same byte for
// byte either way.
int run_dialogue(Console& console, int processors);

// How the searches of one dialogue ran: the threads started for them, and
// how many times each orientation (as entered, then turned by 90, 180 and 270
// degrees) was searched on those threads and on the dialogue's own.
struct SearchTally {
  int threads_started = 0;
  int on_threads[4] = {};
  int on_dialogue_thread[4] = {};
};

// The same, telling the tally how the searches ran.
int run_dialogue(Console& console, int processors, SearchTally& tally);

// With the processors keyfit may use (processor_count).
int run_dialogue(Console& console);
