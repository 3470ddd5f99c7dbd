// The run itself: the questions, the echo of both matrices, the report for
// the key as entered and for each turned key, and the closing key wait.
#pragma once

#include "console/console.h"
#include "core/matrix.h"
#include "core/orientation.h"

// Runs the whole dialogue; gives the exit status: 0, or 1 when storage could
// not be had or the output could not be written.
int run_dialogue(Console& console);

// Turns the key by 90, 180 or 270 degrees, prints the copy under its title,
// searches it and reports. Gives false, after saying so, when the copy's
// storage cannot be had.
bool run_rotated_trial(Console& console, Orientation orientation, const Matrix& lock, const Matrix& key);
