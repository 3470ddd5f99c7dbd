// What the dialogue talks through: numbers in, prompts and reports out,
// failures out, and the closing key wait.
#pragma once

#include "text/input.h"
#include "text/output.h"

struct Console {
  Input in;
  Output out;
  Output err;
  void (*wait_for_key)() = nullptr;
};

// Binds the console to standard input, output and error and the controlling
// terminal. The console must stay where it is: its input refers to its output.
// False, after saying so, when its buffers cannot be had.
bool bind_standard_console(Console& console);
