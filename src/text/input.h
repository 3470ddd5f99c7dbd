// Reading decimal integers the way the "%d" conversion does, from a buffered
// source: a file descriptor in the program, a string in the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/output.h"
#include "text/storage.h"

struct Input {
  // Reads up to size bytes into data; gives how many, 0 at the end of input
  // and when the read fails, which then sets error to the errno value.
  std::size_t (*fill)(void* context, char* data, std::size_t size, int& error) = nullptr;
  void* context = nullptr;
  Storage<char> buffer;
  std::size_t capacity = 0;
  const char* next = nullptr;
  const char* end = nullptr;
  // Written out before each wait for more input, so the user sees the prompt
  // that the answer is for.
  Output* prompts = nullptr;
  // Once set, no read waits for more input again.
  bool at_end = false;
  // The failure of the read that ended the input; 0 when the input came to
  // its end or the output was lost. The dialogue reports it at the end.
  int error = 0;
};

// The buffer is empty when it cannot be had.
Input make_input(std::size_t (*fill)(void*, char*, std::size_t, int&), void* context, std::size_t capacity,
                 Output* prompts);

// Skips white space, takes one optional sign and the digits after it, and
// leaves the first other character in the input. A number outside the 32-bit
// range stands for the nearer bound. Gives false, leaving target as it was,
// when no digit follows; the character that stopped the read stays in place.
bool read_int(Input& in, int32_t& target);

// Reads numbers into targets[0], targets[1], ... for as long as the next one
// lies whole in what was read already and is in the common form: up to nine
// digits, perhaps after a minus. Gives how many were read, at most count; the
// first number that is not taken stays in the input for read_int. So the
// numbers typed ahead are read without waiting and without the pending
// prompts going out.
std::size_t read_ints_ready(Input& in, int32_t* targets, std::size_t count);
