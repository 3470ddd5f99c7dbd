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
  // Where the drain can write full buffers while the next one fills (a
  // thread of its own): hand_over takes size bytes at data, to be written
  // after those handed over before, and returns once no more than the one
  // handed over just before is still being written, with the first failure
  // of the writes so far; each buffer stays as it is until then. settle
  // waits until every byte handed over is written, and gives the first
  // failure. `spares` are the other buffers, of the same capacity, in the
  // order they were handed over. Without them every piece goes to the
  // drain.
  int (*hand_over)(void* context, const char* data, std::size_t size) = nullptr;
  int (*settle)(void* context) = nullptr;
  Storage<char> spares[2];
};

constexpr std::size_t minimum_capacity = 64;

// The buffer holds capacity bytes, or minimum_capacity when fewer are asked
// for; it is empty when it cannot be had.
Output make_output(int (*drain)(void*, const char*, std::size_t), void* context, std::size_t capacity);

// Hands everything pending to the drain, once what was handed over is
// written; false once any write has failed.
bool flush(Output& out);

// A full buffer on its way: handed over where the output has a spare
// buffer, to be written while the other fills, else flushed. False once any
// write has failed.
bool pass_on(Output& out);

// Writes data that does not fit in the room left.
void put_large(Output& out, std::string_view text);

// What one write of a stream gives: how many of the bytes handed over it
// took, perhaps fewer than all, or the errno value of its failure.
struct Written {
  std::size_t size;
  int error;
};

// Hands data to write_some until all of it is taken, each write going on from
// the end of what the last one took (a slow pipe takes a part at a time).
// Gives 0, or the first failure; a write that takes nothing fails with EIO.
int write_whole(Written (*write_some)(void* context, const char* data, std::size_t size), void* context,
                const char* data, std::size_t size);

inline void put_text(Output& out, std::string_view text) {
  if (out.capacity - out.used < text.size()) return put_large(out, text);
  std::memcpy(out.buffer.get() + out.used, text.data(), text.size());
  out.used += text.size();
}

// Writing straight into the buffer, for the text layer's fast paths: room for
// pieces of at most `longest` bytes each (no more than minimum_capacity), after
// a flush when not one fits. The writer puts up to `pieces` of them from `at`
// on and hands the end of what it wrote to commit.
struct Room {
  char* at;
  std::size_t pieces;  // 0 only when there is no buffer
};

inline Room room_for(Output& out, std::size_t longest) {
  if (out.capacity - out.used < longest) pass_on(out);
  return {out.buffer.get() + out.used, (out.capacity - out.used) / longest};
}

inline void commit(Output& out, const char* end) {
  out.used = static_cast<std::size_t>(end - out.buffer.get());
}

inline void put_char(Output& out, char c) {
  if (out.used == out.capacity) pass_on(out);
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

inline void put_int(Output& out, int32_t value) {
  const Room room = room_for(out, longest_int);
  if (room.pieces == 0) return;  // no buffer to write into
  commit(out, write_int(room.at, value));
}
