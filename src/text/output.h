// Buffered output of text and decimal integers. The bytes collect in a buffer
// and go to the drain in large pieces: a file descriptor in the program, a
// string in the tests.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/storage.h"

struct Output {
  // Takes size bytes; gives 0, or an errno value when they could not be written.
  int (*drain)(void* context, const char* data, std::size_t size) = nullptr;
  void* context = nullptr;
  Storage<char> buffer;
  std::size_t capacity = 0;
  std::size_t used = 0;
  // The first failure of the drain; from then on output is dropped.
  int error = 0;
};

constexpr std::size_t minimum_capacity = 64;

// The buffer holds capacity bytes, or minimum_capacity when fewer are asked
// for; it is empty when it cannot be had.
Output make_output(int (*drain)(void*, const char*, std::size_t), void* context, std::size_t capacity);

// Hands everything pending to the drain; false once any write has failed.
bool flush(Output& out);

// Writes data that does not fit in the room left.
void put_large(Output& out, std::string_view text);

inline void put_text(Output& out, std::string_view text) {
  if (out.capacity - out.used < text.size()) return put_large(out, text);
  std::memcpy(out.buffer.get() + out.used, text.data(), text.size());
  out.used += text.size();
}

// For writing straight into the buffer: how many pieces of at most `longest`
// bytes, no more than minimum_capacity, fit in the room left, after a flush
// when not one does. 0 only when there is no buffer.
inline std::size_t room_for(Output& out, std::size_t longest) {
  if (out.capacity - out.used < longest) flush(out);
  return (out.capacity - out.used) / longest;
}

inline void put_char(Output& out, char c) {
  if (out.used == out.capacity) flush(out);
  out.buffer[out.used++] = c;
}

// The longest decimal integer, "-2147483648".
constexpr std::size_t longest_int = 11;

// Writes value in decimal at `at`, which has room for longest_int bytes;
// gives the end.
inline char* write_int(char* at, int32_t value) {
  // Most cells are single digits.
  if (static_cast<uint32_t>(value) < 10) {
    *at = static_cast<char>('0' + value);
    return at + 1;
  }
  return std::to_chars(at, at + longest_int, value).ptr;
}

// Counts the decimal number in [first, last) up by one in place; gives the new
// end, one past last when every digit was 9 and the number grew a digit.
inline char* count_up(char* first, char* last) {
  char* digit = last - 1;
  while (*digit == '9') {
    *digit = '0';
    if (digit == first) {
      *first = '1';
      *last = '0';
      return last + 1;
    }
    --digit;
  }
  ++*digit;
  return last;
}

inline void put_int(Output& out, int32_t value) {
  if (out.capacity - out.used < longest_int) flush(out);
  out.used = static_cast<std::size_t>(write_int(out.buffer.get() + out.used, value) - out.buffer.get());
}
