// The one-dimensional transforms the transform of a real grid is made of
// (fourier.cc): a plan of radix steps for one length, and its transform of a
// block of sequences side by side. Only the files of the transform include it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transform/fourier.h"

// Real and imaginary parts of a block of values.
struct Parts {
  double* re;
  double* im;
};

inline Parts swapped(Parts p) { return {p.im, p.re}; }

// The plan's transform of `block` sequences side by side in `data`, with
// `spare` of the same size to work in; gives where the result is, one of
// the two.
Parts transform_block(const FourierPlan& plan, std::size_t block, Parts data, Parts spare);
// The same of `source`, left as it is, whose sequences are 0 from value
// `filled` on (those values need not be there), working between `data` and
// `spare`: gives where the result is, one of those two. At most 16
// sequences.
Parts transform_block_from(const FourierPlan& plan, std::size_t block, Parts source, std::size_t filled,
                           Parts data, Parts spare);

// The radices of n, 4s first, then 2, 3s and 5s; and their twiddles: step i
// of radix p, after radices whose product is s, turns output u of butterfly
// j by e^(-2 pi i s j u / n).
// False when the storage of its twiddles cannot be had.
bool make_plan(int64_t n, FourierPlan& plan);
