// The one-dimensional transforms of fourier_steps.h: the radix 2, 3, 4 and 5
// butterflies over blocks of sequences, their twiddles, and the plan of steps
// for one length.
//
// Each one-dimensional transform is Stockham's self-sorting form of the
// mixed-radix Cooley-Tukey transform (decimation in frequency), except that:
// - it runs on a block of transforms at once: value t of transform b lies at
//   t * block + b, real and imaginary parts in separate arrays, so every
//   butterfly's innermost loop runs over whole blocks of contiguous values,
//   two at a time in one vector register (SSE2 on x86-64), and each
//   twiddle is loaded once for the block;
// - the radices are 4, 2, 3 and 5, 4 taking the place of two 2s;
// - the inverse is the forward transform with the real and imaginary parts
//   swapped on the way in and out: swap(z) = i conj(z), so the inverse of z
//   is swap(forward(swap(z))) and needs no code of its own;
// - twiddles are made here, from a series for sine and cosine on an eighth
//   of the circle: keyfit takes nothing from the mathematics library.
//
// Performance-critical: benchmark before changing (release build):
//   cmake --build --preset release --target search_bench && build/search_bench
//   --benchmark_filter=by_transform
#include "transform/fourier_steps.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace {

constexpr double half_pi = 1.570796326794896619231321691639751442;

// Sine and cosine of x in [0, pi/4], by their series: the first term left
// out is below 2^-60 of the result.
void sine_cosine(double x, double& sine, double& cosine) {
  const double x2 = x * x;
  sine =
      x * (1 + x2 * (-1 / 6.0 +
                     x2 * (1 / 120.0 +
                           x2 * (-1 / 5040.0 +
                                 x2 * (1 / 362880.0 + x2 * (-1 / 39916800.0 +
                                                            x2 * (1 / 6227020800.0 +
                                                                  x2 * (-1 / 1307674368000.0 +
                                                                        x2 * (1 / 355687428096000.0)))))))));
  cosine = 1 + x2 * (-1 / 2.0 +
                     x2 * (1 / 24.0 +
                           x2 * (-1 / 720.0 +
                                 x2 * (1 / 40320.0 +
                                       x2 * (-1 / 3628800.0 +
                                             x2 * (1 / 479001600.0 + x2 * (-1 / 87178291200.0 +
                                                                           x2 * (1 / 20922789888000.0))))))));
}

// e^(-2 pi i k / n) for 0 <= k < n: a quarter turn at a time is exact, and
// of the quarter, the half nearer 0 is taken from the series directly, the
// other as its complement.
void unit_root(int64_t k, int64_t n, double& real, double& imaginary) {
  const int64_t quarter = 4 * k / n;
  const int64_t rest = 4 * k - quarter * n;
  double c = 0, s = 0;  // of (pi/2) rest / n
  if (2 * rest <= n) {
    sine_cosine(half_pi * (static_cast<double>(rest) / static_cast<double>(n)), s, c);
  } else {
    sine_cosine(half_pi * (static_cast<double>(n - rest) / static_cast<double>(n)), c, s);
  }
  double cosine = c, sine = s;
  if (quarter == 1) {
    cosine = -s;
    sine = c;
  } else if (quarter == 2) {
    cosine = -c;
    sine = -s;
  } else if (quarter == 3) {
    cosine = s;
    sine = -c;
  }
  real = cosine;
  imaginary = -sine;
}

// Constants of the radix 3 and 5 butterflies: sines and cosines of 2 pi / 3,
// 2 pi / 5 and 4 pi / 5.
constexpr double sin_third = 0.866025403784438646763723170752936183;
constexpr double cos_fifth = 0.309016994374947424102293417182819059;
constexpr double cos_two_fifths = -0.809016994374947424102293417182819059;
constexpr double sin_fifth = 0.951056516295153572116439333379382143;
constexpr double sin_two_fifths = 0.587785252292473129168705954639072769;

// Two doubles side by side, as one SSE2 (or NEON, or z/Architecture
// vector) register holds them, through the compiler's vector extension;
// one double where the processor has no such registers (32-bit x86 without
// SSE2), whose calling convention would pass the pair otherwise.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__VX__)
typedef double Pair __attribute__((vector_size(16)));
constexpr std::size_t pair_lanes = 2;
#else
typedef double Pair;
constexpr std::size_t pair_lanes = 1;
#endif

// Every helper over the value type is inlined, so that a wide register is
// never passed to a function built for narrower ones; the compiler's warning
// that such a call would change the ABI is off for that reason.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <typename T>
[[gnu::always_inline]] inline T load(const double* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
template <typename T>
[[gnu::always_inline]] inline void store(double* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

template <typename T>
struct Complex {
  T re, im;
};

template <typename T>
[[gnu::always_inline]] inline Complex<T> operator+(Complex<T> a, Complex<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <typename T>
[[gnu::always_inline]] inline Complex<T> operator-(Complex<T> a, Complex<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <typename T>
[[gnu::always_inline]] inline Complex<T> scaled(Complex<T> a, double by) {
  return {a.re * by, a.im * by};
}
// i a and -i a.
template <typename T>
[[gnu::always_inline]] inline Complex<T> times_i(Complex<T> a) {
  return {-a.im, a.re};
}
template <typename T>
[[gnu::always_inline]] inline Complex<T> times_minus_i(Complex<T> a) {
  return {a.im, -a.re};
}
template <typename T>
[[gnu::always_inline]] inline Complex<T> turned(Complex<T> a, double wr, double wi) {
  return {a.re * wr - a.im * wi, a.re * wi + a.im * wr};
}

// The p-point transforms, y[u] = sum over t of a[t] e^(-2 pi i t u / p).
template <typename T>
[[gnu::always_inline]] inline void transform_2(const Complex<T>* a, Complex<T>* y) {
  y[0] = a[0] + a[1];
  y[1] = a[0] - a[1];
}

template <typename T>
[[gnu::always_inline]] inline void transform_4(const Complex<T>* a, Complex<T>* y) {
  const Complex<T> t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3], t3 = a[1] - a[3];
  y[0] = t0 + t2;
  y[1] = t1 + times_minus_i(t3);
  y[2] = t0 - t2;
  y[3] = t1 + times_i(t3);
}

template <typename T>
[[gnu::always_inline]] inline void transform_3(const Complex<T>* a, Complex<T>* y) {
  const Complex<T> sum = a[1] + a[2];
  const Complex<T> c = a[0] - scaled(sum, 0.5);
  // d = -sin(2 pi / 3) (a1 - a2): y1 = c + i d, y2 = c - i d.
  const Complex<T> d = scaled(a[1] - a[2], -sin_third);
  y[0] = a[0] + sum;
  y[1] = c + times_i(d);
  y[2] = c - times_i(d);
}

template <typename T>
[[gnu::always_inline]] inline void transform_5(const Complex<T>* a, Complex<T>* y) {
  const Complex<T> s1 = a[1] + a[4], s2 = a[2] + a[3], d1 = a[1] - a[4], d2 = a[2] - a[3];
  y[0] = a[0] + s1 + s2;
  // y1, y4 = c1 -+ i e1 and y2, y3 = c2 -+ i e2.
  const Complex<T> c1 = a[0] + scaled(s1, cos_fifth) + scaled(s2, cos_two_fifths);
  const Complex<T> c2 = a[0] + scaled(s1, cos_two_fifths) + scaled(s2, cos_fifth);
  const Complex<T> e1 = scaled(d1, sin_fifth) + scaled(d2, sin_two_fifths);
  const Complex<T> e2 = scaled(d1, sin_two_fifths) - scaled(d2, sin_fifth);
  y[1] = c1 + times_minus_i(e1);
  y[4] = c1 + times_i(e1);
  y[2] = c2 + times_minus_i(e2);
  y[3] = c2 + times_i(e2);
}

template <int P, typename T>
[[gnu::always_inline]] inline void transform_p(const Complex<T>* a, Complex<T>* y) {
  if constexpr (P == 2) transform_2(a, y);
  if constexpr (P == 3) transform_3(a, y);
  if constexpr (P == 4) transform_4(a, y);
  if constexpr (P == 5) transform_5(a, y);
}

// Where one butterfly reads and writes: input t at from_*[t], output u at
// to_*[u], and the twiddles of outputs 1 .. P - 1.
template <int P>
struct Butterfly {
  const double* from_re[P];
  const double* from_im[P];
  double* to_re[P];
  double* to_im[P];
  double w_re[P];
  double w_im[P];
};

// The butterfly over values q .. q + lanes - 1 of its inputs.
template <int P, bool Turned, typename T>
[[gnu::always_inline]] inline void butterfly_at(const Butterfly<P>& b, std::size_t q) {
  Complex<T> a[P], y[P];
  for (int t = 0; t < P; ++t) a[t] = {load<T>(b.from_re[t] + q), load<T>(b.from_im[t] + q)};
  transform_p<P>(a, y);
  for (int u = 0; u < P; ++u) {
    const Complex<T> v = Turned && u > 0 ? turned(y[u], b.w_re[u], b.w_im[u]) : y[u];
    store(b.to_re[u] + q, v.re);
    store(b.to_im[u] + q, v.im);
  }
}

// Wide values first, `lanes` at a time, then pairs, then one at a time.
template <int P, bool Turned, typename Wide, std::size_t lanes>
[[gnu::always_inline]] inline void butterflies(const Butterfly<P>& b, std::size_t width) {
  std::size_t q = 0;
  if constexpr (lanes > pair_lanes)
    for (; q + lanes <= width; q += lanes) butterfly_at<P, Turned, Wide>(b, q);
  for (; q + pair_lanes <= width; q += pair_lanes) butterfly_at<P, Turned, Pair>(b, q);
  for (; q < width; ++q) butterfly_at<P, Turned, double>(b, q);
}

// One step of radix P: for each j < m, inputs j + t m (t < P) go through a
// P-point transform, and output u, turned by twiddle j u, goes to P j + u.
// `width` values lie side by side at each index. Butterfly 0 has no
// twiddles to turn by.
// Inputs from index `filled` on are 0, read from `zeros` (of `width`
// values) instead.
template <int P, bool Pruned, typename Wide, std::size_t lanes>
[[gnu::always_inline]] inline void step(std::size_t m, std::size_t width, const double* tw_re,
                                        const double* tw_im, Parts in, std::size_t filled,
                                        const double* zeros, Parts out) {
  for (std::size_t j = 0; j < m; ++j) {
    Butterfly<P> b;
    for (std::size_t t = 0; t < P; ++t) {
      const bool zero = Pruned && j + t * m >= filled;
      b.from_re[t] = zero ? zeros : in.re + (j + t * m) * width;
      b.from_im[t] = zero ? zeros : in.im + (j + t * m) * width;
      b.to_re[t] = out.re + (P * j + t) * width;
      b.to_im[t] = out.im + (P * j + t) * width;
    }
    for (std::size_t u = 1; u < P; ++u) {
      b.w_re[u] = tw_re[j * (P - 1) + u - 1];
      b.w_im[u] = tw_im[j * (P - 1) + u - 1];
    }
    if (j == 0) {
      butterflies<P, false, Wide, lanes>(b, width);
    } else {
      butterflies<P, true, Wide, lanes>(b, width);
    }
  }
}

template <bool Pruned, typename Wide, std::size_t lanes>
[[gnu::always_inline]] inline void radix_step(std::size_t p, std::size_t m, std::size_t width,
                                              const double* tw_re, const double* tw_im, Parts in,
                                              std::size_t filled, const double* zeros, Parts out) {
  if (p == 4) {
    step<4, Pruned, Wide, lanes>(m, width, tw_re, tw_im, in, filled, zeros, out);
  } else if (p == 2) {
    step<2, Pruned, Wide, lanes>(m, width, tw_re, tw_im, in, filled, zeros, out);
  } else if (p == 3) {
    step<3, Pruned, Wide, lanes>(m, width, tw_re, tw_im, in, filled, zeros, out);
  } else {
    step<5, Pruned, Wide, lanes>(m, width, tw_re, tw_im, in, filled, zeros, out);
  }
}

// The first step reads `source`, whose values from index `filled` on are 0
// (and need not be there); the others work between `data` and `spare`.
constexpr std::size_t largest_pruned_block = 16;

template <typename Wide, std::size_t lanes>
[[gnu::always_inline]] inline Parts transform_steps(const FourierPlan& plan, std::size_t block, Parts source,
                                                    std::size_t filled, Parts data, Parts spare) {
  const std::size_t n = static_cast<std::size_t>(plan.length);
  if (plan.step_count == 0) {
    // A length of 1: the transform is the values.
    for (std::size_t b = 0; b < block; ++b) {
      data.re[b] = filled == 0 ? 0 : source.re[b];
      data.im[b] = filled == 0 ? 0 : source.im[b];
    }
    return data;
  }
  const double zeros[largest_pruned_block] = {};
  std::size_t stride = 1;  // the product of the radices so far
  for (int i = 0; i < plan.step_count; ++i) {
    const std::size_t p = static_cast<std::size_t>(plan.radix[i]);
    const std::size_t m = n / (stride * p);
    const std::size_t width = stride * block;
    const double* tw_re = plan.twiddles.get() + plan.twiddle_offset[i];
    const double* tw_im = tw_re + m * (p - 1);
    if (i == 0) {
      radix_step<true, Wide, lanes>(p, m, width, tw_re, tw_im, source, filled, zeros, spare);
    } else {
      radix_step<false, Wide, lanes>(p, m, width, tw_re, tw_im, data, n, zeros, spare);
    }
    std::swap(data, spare);
    stride *= p;
  }
  return data;
}

Parts transform_pairs(const FourierPlan& plan, std::size_t block, Parts source, std::size_t filled,
                      Parts data, Parts spare) {
  return transform_steps<Pair, pair_lanes>(plan, block, source, filled, data, spare);
}

#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
// Four doubles in one AVX register, on the processors that have them
// (asked once, when the plan is made, and kept in it). The same additions and multiplications in the same
// order as two at a time, and no fused multiply-add, so every value comes
// out the same to the last bit. Not on Windows, whose compilers here do not
// align the stack for these registers.
typedef double Quad __attribute__((vector_size(32)));

[[gnu::target("avx")]] Parts transform_quads(const FourierPlan& plan, std::size_t block, Parts source,
                                             std::size_t filled, Parts data, Parts spare) {
  return transform_steps<Quad, 4>(plan, block, source, filled, data, spare);
}

// Whether the processor has AVX and the system keeps its registers (the
// processor's own answers, cpuid and xgetbv).
bool has_quads() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kept_by_system = 1u << 27, avx = 1u << 28;
  if ((c & kept_by_system) == 0 || (c & avx) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // The pair and the quad halves of the registers both kept.
  return (low & 6u) == 6u;
}
#else
Parts transform_quads(const FourierPlan& plan, std::size_t block, Parts source, std::size_t filled,
                      Parts data, Parts spare) {
  return transform_pairs(plan, block, source, filled, data, spare);
}

bool has_quads() { return false; }
#endif

}  // namespace

// The plan's transform of `block` sequences side by side in `data`, with
// `spare` of the same size to work in; gives where the result is, one of
// the two.
Parts transform_block(const FourierPlan& plan, std::size_t block, Parts data, Parts spare) {
  const std::size_t n = static_cast<std::size_t>(plan.length);
  return plan.wide ? transform_quads(plan, block, data, n, data, spare)
                   : transform_pairs(plan, block, data, n, data, spare);
}

Parts transform_block_from(const FourierPlan& plan, std::size_t block, Parts source, std::size_t filled,
                           Parts data, Parts spare) {
  assert(block <= largest_pruned_block && filled <= static_cast<std::size_t>(plan.length));
  return plan.wide ? transform_quads(plan, block, source, filled, data, spare)
                   : transform_pairs(plan, block, source, filled, data, spare);
}

// The radices of n, 4s first, then 2, 3s and 5s; and their twiddles: step i
// of radix p, after radices whose product is s, turns output u of butterfly
// j by e^(-2 pi i s j u / n).
bool make_plan(int64_t n, FourierPlan& plan) {
  plan.length = n;
  plan.wide = has_quads();
  int64_t rest = n;
  for (int64_t p : {4, 2, 3, 5})
    while (rest % p == 0 && (p != 2 || rest % 4 != 0)) {
      plan.radix[plan.step_count++] = static_cast<int>(p);
      rest /= p;
    }
  assert(rest == 1);
  std::size_t count = 0;
  int64_t stride = 1;
  for (int i = 0; i < plan.step_count; ++i) {
    const int64_t p = plan.radix[i];
    const int64_t m = n / (stride * p);
    plan.twiddle_offset[i] = count;
    count += 2 * static_cast<std::size_t>(m * (p - 1));
    stride *= p;
  }
  plan.twiddle_count = count;
  plan.twiddles = zeroed_storage<double>(count);
  if (count != 0 && !plan.twiddles) return false;
  stride = 1;
  for (int i = 0; i < plan.step_count; ++i) {
    const int64_t p = plan.radix[i];
    const int64_t m = n / (stride * p);
    double* tw_re = plan.twiddles.get() + plan.twiddle_offset[i];
    double* tw_im = tw_re + m * (p - 1);
    for (int64_t j = 0; j < m; ++j)
      for (int64_t u = 1; u < p; ++u) {
        const std::size_t at = static_cast<std::size_t>(j * (p - 1) + u - 1);
        unit_root(stride * j * u, n, tw_re[at], tw_im[at]);
      }
    stride *= p;
  }
  return true;
}
