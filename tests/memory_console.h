// A console on strings, so that a whole dialogue runs in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

struct MemoryConsole {
  std::string input;
  std::size_t taken = 0;
  std::size_t chunk = 0;  // bytes handed over per read of input
  std::string output;
  std::string errors;
  // Length of the output at each read of input and at the key wait: what the
  // user had seen when the program started waiting.
  std::vector<std::size_t> seen_at_fill;
  std::size_t seen_at_key_wait = 0;
  int key_waits = 0;
  int output_error = 0;  // set to make writes of the output fail
  // With output_error: how many writes succeed first, and how many fail
  // after them; those after the failures succeed again.
  std::size_t good_writes = 0;
  std::size_t failing_writes = SIZE_MAX;
  std::vector<std::size_t> written;  // the size of each write of the output
  int input_error = 0;               // set to make the reads after the whole input fail
  Console console;
};

// Binds m.console to m's strings. Input goes over in pieces of chunk bytes;
// the output buffer holds output_capacity bytes.
void bind_memory_console(MemoryConsole& m, std::string input, std::size_t chunk = 4096,
                         std::size_t output_capacity = 4096);

struct DialogueRun {
  int status;
  std::string output;
  std::string errors;
};

DialogueRun run_in_memory(std::string input);
