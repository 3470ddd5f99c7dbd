// The number reader.
#include "text/input.h"

namespace {

// Kept just past the last byte read: neither white space nor a sign nor a
// digit, it stops every scan at the end of the buffer without a bounds check.
constexpr char end_mark = '\0';

bool refill(Input& in) {
  if (in.at_end) return false;
  // Once the output is lost nobody sees the prompts, so nothing more is read.
  if (in.prompts && !flush(*in.prompts)) in.at_end = true;
  const std::size_t size = in.at_end ? 0 : in.fill(in.context, in.buffer.get(), in.capacity);
  if (size == 0) {
    in.at_end = true;
    return false;
  }
  in.next = in.buffer.get();
  in.end = in.next + size;
  in.buffer[size] = end_mark;
  return true;
}

// The six white-space characters: blank, and tab to carriage return.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Input make_input(std::size_t (*fill)(void*, char*, std::size_t), void* context, std::size_t capacity,
                 Output* prompts) {
  Input in;
  in.fill = fill;
  in.context = context;
  in.buffer = zeroed_storage<char>(capacity + 1);  // and the end mark
  in.capacity = in.buffer ? capacity : 0;
  in.next = in.end = in.buffer.get();
  in.prompts = prompts;
  return in;
}

bool read_int(Input& in, int32_t& target) {
  do {
    const char* at = in.next;
    while (is_space(*at)) ++at;
    in.next = at;
  } while (in.next == in.end && refill(in));
  if (in.next == in.end) return false;

  const bool negative = *in.next == '-';
  if (*in.next == '-' || *in.next == '+') {
    ++in.next;
    if (in.next == in.end && !refill(in)) return false;
  }
  if (!is_digit(*in.next)) return false;

  // Past the bound the magnitude stays at the bound, however many digits follow.
  constexpr uint64_t bound = uint64_t{INT32_MAX} + 1;
  uint64_t magnitude = 0;
  do {
    const char* at = in.next;
    for (; is_digit(*at); ++at) {
      magnitude = magnitude * 10 + static_cast<uint64_t>(*at - '0');
      if (magnitude > bound) magnitude = bound;
    }
    in.next = at;
  } while (in.next == in.end && refill(in));

  if (negative)
    target = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  else
    target = static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
  return true;
}
