// The small transforms the butterflies of fourier_steps.cc are made of: the
// 2-, 3-, 4- and 5-point transforms of complex values whose parts are one
// double or a vector register of several. Only fourier_steps.cc includes it.
#pragma once

#include <cstddef>
#include <cstring>

namespace fourier_points {

// Constants of the radix 3 and 5 butterflies: sines and cosines of 2 pi / 3,
// 2 pi / 5 and 4 pi / 5.
constexpr double sin_third = 0.866025403784438646763723170752936183;
constexpr double cos_fifth = 0.309016994374947424102293417182819059;
constexpr double cos_two_fifths = -0.809016994374947424102293417182819059;
constexpr double sin_fifth = 0.951056516295153572116439333379382143;
constexpr double sin_two_fifths = 0.587785252292473129168705954639072769;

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

}  // namespace fourier_points
