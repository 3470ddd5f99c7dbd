// What the dialogue talks through: numbers in, prompts and reports out,
// failures out, and the closing key wait.
#pragma once

#include "text/input.h"
#include "text/output.h"

// Stays where it is made: its input points at its output for the prompts. So
// it can be neither copied nor moved (with the copy deleted, no move is made).
struct Console {
  Input in;
  Output out;
  Output err;
  void (*await_key)() = nullptr;

  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

// Binds the console to standard input, output and error and the controlling
// terminal. False, after saying so, when its buffers cannot be had.
bool bind_standard_console(Console& console);
