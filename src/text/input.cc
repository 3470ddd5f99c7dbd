// The number reader.
#include "text/input.h"

#include <array>

namespace {

// Kept just past the last byte read: neither white space nor a sign nor a
// digit, it stops every scan at the end of the buffer without a bounds check.
constexpr char end_mark = '\0';

bool refill(Input& in) {
  if (in.at_end) return false;
  // The prompts go out before the read waits (handed to the output's
  // writer, where it has one, which writes them meanwhile). Once the output
  // is lost nobody sees them, so nothing more is read.
  if (in.prompts && !pass_on(*in.prompts)) in.at_end = true;
  // A read that fails ends the input as its end does, and is remembered.
  const std::size_t size = in.at_end ? 0 : in.fill(in.context, in.buffer.get(), in.capacity, in.error);
  if (size == 0) {
    in.at_end = true;
    return false;
  }
  in.next = in.buffer.get();
  in.end = in.next + size;
  in.buffer[size] = end_mark;
  return true;
}

// The six white-space characters, blank and tab to carriage return, marked
// in a table so that one look-up tells.
constexpr std::array<bool, 256> spaces = [] {
  std::array<bool, 256> marked{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) marked[c] = true;
  return marked;
}();

bool is_space(char c) { return spaces[static_cast<unsigned char>(c)]; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Input make_input(std::size_t (*fill)(void*, char*, std::size_t, int&), void* context, std::size_t capacity,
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

// Performance-critical: every cell of the lock and the key typed ahead is read
// here. Benchmark any change with:
//   bench/compare_builds.py build-before build
// where build-before holds keyfit and plain_keyfit built before the change.
std::size_t read_ints_ready(Input& in, int32_t* targets, std::size_t count) {
  const char* const end = in.end;
  const char* done = in.next;
  std::size_t read = 0;
  // Where the four-number step below is tried again after it did not fit:
  // input typed otherwise is read one number at a time with few retries.
  std::size_t step_from = 0;
  for (; read < count; ++read) {
    // Four numbers of one digit, each after one white-space character, with
    // one more after the last to end it inside the buffer: the way a matrix
    // of 0 and 1 is usually typed, taken in one step.
    while (read >= step_from && count - read >= 4 && end - done > 8) {
      const unsigned digit_0 = static_cast<unsigned char>(done[1]) - unsigned{'0'};
      const unsigned digit_1 = static_cast<unsigned char>(done[3]) - unsigned{'0'};
      const unsigned digit_2 = static_cast<unsigned char>(done[5]) - unsigned{'0'};
      const unsigned digit_3 = static_cast<unsigned char>(done[7]) - unsigned{'0'};
      const unsigned spaced = unsigned{is_space(done[0])} & unsigned{is_space(done[2])} &
                              unsigned{is_space(done[4])} & unsigned{is_space(done[6])} &
                              unsigned{is_space(done[8])};
      // Each value is at most their bitwise or.
      if (!spaced || (digit_0 | digit_1 | digit_2 | digit_3) > 9) {
        step_from = read + 8;
        break;
      }
      targets[read] = static_cast<int32_t>(digit_0);
      targets[read + 1] = static_cast<int32_t>(digit_1);
      targets[read + 2] = static_cast<int32_t>(digit_2);
      targets[read + 3] = static_cast<int32_t>(digit_3);
      read += 4;
      done += 8;
    }
    if (read == count) break;
    // Otherwise numbers usually come with one blank or line break before them
    // and no sign: that way has the fewest steps.
    const char* at = done + is_space(*done);
    unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    bool negative = false;
    if (digit > 9) {
      while (is_space(*at)) ++at;
      negative = *at == '-';
      at += negative;
      digit = static_cast<unsigned char>(*at) - unsigned{'0'};
      if (digit > 9) break;
    }
    const char* const digits = at;
    uint32_t magnitude = digit;
    while ((digit = static_cast<unsigned char>(*++at) - unsigned{'0'}) <= 9)
      magnitude = magnitude * 10 + digit;
    // At most nine digits, which cannot leave the 32-bit range, and not up to
    // the end of the buffer, as the number may go on in the next piece.
    if (at - digits > 9 || at == end) break;
    targets[read] = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
    done = at;
  }
  in.next = done;
  return read;
}

// The read for every form of number, and for numbers that need more input.
bool read_int(Input& in, int32_t& target) {
  if (read_ints_ready(in, &target, 1) == 1) return true;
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
