// Operators for the lane types (dsp/simd_sse2.h, dsp/simd_avx2.h), so that a
// kernel reads like the scalar line it mirrors: (y >= 0.0f) & (y < n). Each
// is the lane type's named operation, the same instruction, so the same bits.
// Comparisons are the ordered ones of C++ and give lane masks; & and |
// combine masks (or keep a value where a mask is set). A scalar beside lanes
// stands for itself in every lane. A lane type opts in by naming itself in
// its float and integer types (FloatLanesOf, IntLanesOf).
#pragma once

#include <cstdint>

namespace corvane {
namespace {

template <class F, class S = typename F::FloatLanesOf>
inline F operator&(F a, F b) {
  return S::bitAnd(a, b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator|(F a, F b) {
  return S::bitOr(a, b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator<(F a, F b) {
  return S::lt(a, b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator>(F a, F b) {
  return S::gt(a, b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator>=(F a, F b) {
  return S::ge(a, b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator==(F a, F b) {
  return S::eq(a, b);
}

template <class F, class S = typename F::FloatLanesOf>
inline F operator+(F a, float b) {
  return a + S::set1(b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator+(float a, F b) {
  return S::set1(a) + b;
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator-(F a, float b) {
  return a - S::set1(b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator-(float a, F b) {
  return S::set1(a) - b;
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator*(F a, float b) {
  return a * S::set1(b);
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator*(float a, F b) {
  return S::set1(a) * b;
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator<(F a, float b) {
  return S::lt(a, S::set1(b));
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator>(F a, float b) {
  return S::gt(a, S::set1(b));
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator>=(F a, float b) {
  return S::ge(a, S::set1(b));
}
template <class F, class S = typename F::FloatLanesOf>
inline F operator==(F a, float b) {
  return S::eq(a, S::set1(b));
}

template <class I, class S = typename I::IntLanesOf>
inline I operator+(I a, I b) {
  return S::addi(a, b);
}
template <class I, class S = typename I::IntLanesOf>
inline I operator+(I a, int32_t b) {
  return S::addi(a, S::set1i(b));
}
template <class I, class S = typename I::IntLanesOf>
inline I operator-(I a, I b) {
  return S::subi(a, b);
}
template <class I, class S = typename I::IntLanesOf>
inline I operator-(I a, int32_t b) {
  return S::subi(a, S::set1i(b));
}
template <class I, class S = typename I::IntLanesOf>
inline auto operator==(I a, I b) {
  return S::eqi(a, b);
}
template <class I, class S = typename I::IntLanesOf>
inline auto operator==(I a, int32_t b) {
  return S::eqi(a, S::set1i(b));
}
template <class I, class S = typename I::IntLanesOf>
inline auto operator>(I a, I b) {
  return S::gti(a, b);
}
template <class I, class S = typename I::IntLanesOf>
inline auto operator>(I a, int32_t b) {
  return S::gti(a, S::set1i(b));
}

}  // namespace
}  // namespace corvane
