// The number reader.
#include "console/input.h"

namespace {

// Outside the 0 to 255 that peek gives for a byte, so no input byte can pass for the end.
constexpr int end_of_input = -1;

// The end is sticky: once at_end is set, fill is not called again.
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
  return true;
}

// Looks without consuming; callers advance in.next themselves, and only after a real byte came
// back.
int peek(Input& in) {
  if (in.next == in.end && !refill(in)) return end_of_input;
  return static_cast<unsigned char>(*in.next);
}

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

Input make_input(std::size_t (*fill)(void*, char*, std::size_t), void* context, std::size_t capacity,
                 Output* prompts) {
  Input in;
  in.fill = fill;
  in.context = context;
  in.buffer = std::make_unique<char[]>(capacity);
  in.capacity = capacity;
  // An empty range, so the first peek calls refill.
  in.next = in.end = in.buffer.get();
  in.prompts = prompts;
  return in;
}

// On false, target is unchanged, but blanks and a sign already passed stay consumed.
bool read_int(Input& in, int32_t& target) {
  int c = peek(in);
  while (is_space(c)) {
    ++in.next;
    c = peek(in);
  }
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    ++in.next;
    c = peek(in);
  }
  if (!is_digit(c)) return false;

  // Past the bound the magnitude stays at the bound, however many digits follow.
  constexpr uint64_t bound = uint64_t{INT32_MAX} + 1;
  uint64_t magnitude = 0;
  do {
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    // Clamping at each digit keeps the next step at most 21474836489, far from overflowing 64
    // bits.
    if (magnitude > bound) magnitude = bound;
    ++in.next;
    c = peek(in);
  } while (is_digit(c));

  // Negated in 64 bits because 2147483648 does not fit int32_t: "-2147483648" gives INT32_MIN,
  // "2147483648" gives INT32_MAX.
  if (negative)
    target = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  else
    target = static_cast<int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
  return true;
}
