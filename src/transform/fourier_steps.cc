// The one-dimensional transforms of fourier_steps.h: the radix 2, 3, 4 and 5
// butterflies over blocks of sequences.
//
// Each one-dimensional transform is Stockham's self-sorting form of the
// mixed-radix Cooley-Tukey transform (decimation in frequency), except that:
// - it runs on a block of transforms at once: value t of transform b lies at
//   t * block + b, real and imaginary parts in separate arrays, so every
//   butterfly's innermost loop runs over whole blocks of contiguous values,
//   two at a time in one vector register (SSE2 on x86-64), four where the
//   processor has AVX, and each twiddle is loaded once for the block;
// - the radices are 4, 2, 3 and 5, 4 taking the place of two 2s, and past
//   the first step two steps are taken in one pass where their radices
//   allow, so each value goes once through the cache for the two;
// - the first step may read its input where it lies, with the values from
//   some index on taken as 0 without being there (the key's rows below its
//   last);
// - the inverse is the forward transform with the real and imaginary parts
//   swapped on the way in and out: swap(z) = i conj(z), so the inverse of z
//   is swap(forward(swap(z))) and needs no code of its own;
// - the plan, its twiddles and whether the processor has AVX are made in
//   fourier_plan.cc.
//
// Performance-critical: benchmark before changing (release build):
//   cmake --build --preset release --target search_bench && build/search_bench
//   --benchmark_filter=by_transform
#include "transform/fourier_steps.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// Every helper over the value type (fourier_points.h) is inlined, so that
// a wide register is never passed to a function built for narrower ones;
// the compiler's warning that such a call would change the ABI is off for
// that reason.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "transform/fourier_points.h"

namespace {

using namespace fourier_points;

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

// Two steps in one pass, radix P (of m butterflies, `width` values wide)
// then radix Q (of m / Q butterflies, P width wide): butterfly j' < m / Q
// of the second takes output u of the first's butterflies j' + t' m / Q
// (t' < Q), at value u width + x of its own width. So each value is read
// and written once for the two, and every sum and product is the one the
// two steps make apart.
template <int P, int Q>
struct TwoSteps {
  std::size_t m, width;
  const double *first_re, *first_im, *second_re, *second_im;  // twiddles
  Parts in, out;
};

template <int P, int Q, typename T>
[[gnu::always_inline]] inline void two_steps_at(const TwoSteps<P, Q>& s, std::size_t j2, std::size_t x) {
  const std::size_t m2 = s.m / Q;
  Complex<T> middle[Q][P];
  for (std::size_t t2 = 0; t2 < Q; ++t2) {
    const std::size_t j = j2 + t2 * m2;
    Complex<T> a[P], y[P];
    for (std::size_t t = 0; t < P; ++t) {
      const std::size_t at = (j + t * s.m) * s.width + x;
      a[t] = {load<T>(s.in.re + at), load<T>(s.in.im + at)};
    }
    transform_p<P>(a, y);
    middle[t2][0] = y[0];
    for (std::size_t u = 1; u < P; ++u)
      middle[t2][u] =
          j == 0 ? y[u] : turned(y[u], s.first_re[j * (P - 1) + u - 1], s.first_im[j * (P - 1) + u - 1]);
  }
  for (std::size_t u = 0; u < P; ++u) {
    Complex<T> a[Q], y[Q];
    for (std::size_t t2 = 0; t2 < Q; ++t2) a[t2] = middle[t2][u];
    transform_p<Q>(a, y);
    for (std::size_t u2 = 0; u2 < Q; ++u2) {
      const Complex<T> v = j2 == 0 || u2 == 0 ? y[u2]
                                              : turned(y[u2], s.second_re[j2 * (Q - 1) + u2 - 1],
                                                       s.second_im[j2 * (Q - 1) + u2 - 1]);
      const std::size_t at = ((Q * j2 + u2) * P + u) * s.width + x;
      store(s.out.re + at, v.re);
      store(s.out.im + at, v.im);
    }
  }
}

template <int P, int Q, typename Wide, std::size_t lanes>
[[gnu::always_inline]] inline void two_steps(const TwoSteps<P, Q>& s) {
  for (std::size_t j2 = 0; j2 < s.m / Q; ++j2) {
    std::size_t x = 0;
    if constexpr (lanes > pair_lanes)
      for (; x + lanes <= s.width; x += lanes) two_steps_at<P, Q, Wide>(s, j2, x);
    for (; x + pair_lanes <= s.width; x += pair_lanes) two_steps_at<P, Q, Pair>(s, j2, x);
    for (; x < s.width; ++x) two_steps_at<P, Q, double>(s, j2, x);
  }
}

// The pairs of radices a plan has side by side past its first step (2, 3s
// and 5s after the 4s); false for any other, left to be taken one step at a
// time.
template <typename Wide, std::size_t lanes, int P, int Q>
[[gnu::always_inline]] inline bool two_steps_if(std::size_t p, std::size_t q, const TwoSteps<P, Q>& s) {
  if (p != P || q != Q) return false;
  two_steps<P, Q, Wide, lanes>(s);
  return true;
}

template <typename Wide, std::size_t lanes>
[[gnu::always_inline]] inline bool radix_two_steps(std::size_t p, std::size_t q, std::size_t m,
                                                   std::size_t width, const double* const twiddles[4],
                                                   Parts in, Parts out) {
  auto of = [&]<int P, int Q>() {
    return TwoSteps<P, Q>{m, width, twiddles[0], twiddles[1], twiddles[2], twiddles[3], in, out};
  };
  return two_steps_if<Wide, lanes>(p, q, of.template operator()<4, 4>()) ||
         two_steps_if<Wide, lanes>(p, q, of.template operator()<4, 3>()) ||
         two_steps_if<Wide, lanes>(p, q, of.template operator()<4, 5>()) ||
         two_steps_if<Wide, lanes>(p, q, of.template operator()<2, 3>()) ||
         two_steps_if<Wide, lanes>(p, q, of.template operator()<3, 5>()) ||
         two_steps_if<Wide, lanes>(p, q, of.template operator()<5, 5>());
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
    if (i > 0 && i + 1 < plan.step_count) {
      // This step and the next in one pass (but the first, which may read
      // its zeros apart).
      const std::size_t q = static_cast<std::size_t>(plan.radix[i + 1]);
      const double* next_re = plan.twiddles.get() + plan.twiddle_offset[i + 1];
      const double* const twiddles[4] = {tw_re, tw_im, next_re, next_re + m / q * (q - 1)};
      if (radix_two_steps<Wide, lanes>(p, q, m, width, twiddles, data, spare)) {
        std::swap(data, spare);
        stride *= p * q;
        ++i;
        continue;
      }
    }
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

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
// Four doubles in one AVX register, on the processors that have them
// (asked once, when the plan is made, and kept in it). The same additions
// and multiplications in the same order as two at a time, and no fused
// multiply-add, so every value comes out the same to the last bit. Only
// for ELF objects, where the compiler aligns the stack for the registers it
// spills (MinGW's GCC does not for Windows objects).
typedef double Quad __attribute__((vector_size(32)));

[[gnu::target("avx")]] Parts transform_quads(const FourierPlan& plan, std::size_t block, Parts source,
                                             std::size_t filled, Parts data, Parts spare) {
  return transform_steps<Quad, 4>(plan, block, source, filled, data, spare);
}

#else
Parts transform_quads(const FourierPlan& plan, std::size_t block, Parts source, std::size_t filled,
                      Parts data, Parts spare) {
  return transform_pairs(plan, block, source, filled, data, spare);
}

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
