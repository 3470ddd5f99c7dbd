// The random numbers of Python's `random` module (the Mersenne Twister
// MT19937, seeded from an integer by init_by_array), so that the workloads
// drawn with them are byte for byte those the published figures were
// measured on, whichever program draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

struct PythonRandom {
  static constexpr int n = 624;
  uint32_t state[n];
  int next = n;
};

inline PythonRandom python_random(uint32_t seed) {
  PythonRandom r;
  uint32_t* mt = r.state;
  mt[0] = 19650218u;
  for (int i = 1; i < PythonRandom::n; ++i)
    mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<uint32_t>(i);
  // init_by_array with the one word of a seed below 2^32.
  int i = 1;
  for (int k = PythonRandom::n; k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + seed;
    if (++i >= PythonRandom::n) {
      mt[0] = mt[PythonRandom::n - 1];
      i = 1;
    }
  }
  for (int k = PythonRandom::n - 1; k > 0; --k) {
    mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
    if (++i >= PythonRandom::n) {
      mt[0] = mt[PythonRandom::n - 1];
      i = 1;
    }
  }
  mt[0] = 0x80000000u;
  return r;
}

inline uint32_t next_word(PythonRandom& r) {
  constexpr int n = PythonRandom::n, m = 397;
  uint32_t* mt = r.state;
  if (r.next >= n) {
    for (int k = 0; k < n; ++k) {
      const uint32_t y = (mt[k] & 0x80000000u) | (mt[(k + 1) % n] & 0x7fffffffu);
      mt[k] = mt[(k + m) % n] ^ (y >> 1) ^ (y & 1 ? 0x9908b0dfu : 0u);
    }
    r.next = 0;
  }
  uint32_t y = mt[r.next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  return y ^ (y >> 18);
}

// random.random(): 53 random bits as a number in [0, 1).
inline double random_real(PythonRandom& r) {
  const uint32_t a = next_word(r) >> 5, b = next_word(r) >> 6;
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

// random._randbelow(limit), for 0 < limit < 2^32: the fewest bits that
// cover limit, drawn again until below it.
inline uint32_t random_below(PythonRandom& r, uint32_t limit) {
  int bits = 0;
  while (bits < 32 && (limit >> bits) != 0) ++bits;
  for (;;) {
    const uint32_t value = next_word(r) >> (32 - bits);
    if (value < limit) return value;
  }
}

// random.randrange(start, stop, step), for step > 0.
inline int32_t random_range(PythonRandom& r, int32_t start, int32_t stop, int32_t step) {
  const uint32_t count = static_cast<uint32_t>((stop - start + step - 1) / step);
  return start + step * static_cast<int32_t>(random_below(r, count));
}

// random.shuffle(list).
template <typename T>
void random_shuffle(PythonRandom& r, T* list, std::size_t size) {
  for (std::size_t i = size; i-- > 1;)
    std::swap(list[i], list[random_below(r, static_cast<uint32_t>(i + 1))]);
}
