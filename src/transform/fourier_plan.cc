// The plan of one transform length (fourier_steps.h): its radices, their
// twiddles, and whether the processor here runs the butterflies four values
// at a time. Twiddles are made here, from a series for sine and cosine on an
// eighth of the circle: keyfit takes nothing from the mathematics library.
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "transform/fourier_steps.h"

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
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

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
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
bool has_quads() { return false; }
#endif

}  // namespace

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
