// The run itself: the questions, the echo of both matrices, the report for
// the key as entered and for each turned key, and the closing key wait.
#pragma once

#include "console/console.h"

// Runs the whole dialogue; gives the exit status: 0, or 1 when storage could
// not be had, the output could not be written or the input could not be read.
int run_dialogue(Console& console);
