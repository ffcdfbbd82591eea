// Eight float lanes as two SSE2 registers: the baseline every x86-64
// processor has. Same interface as dsp/simd_avx2.h, same rule: only the basic
// IEEE operations, each the instruction the scalar code compiles to. Tables
// are read with plain loads, since SSE2 has no gather.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace corvane {
namespace {

struct Sse2 {
  static constexpr int kLanes = 8;
  struct F {
    __m128 lo, hi;
  };
  struct I {
    __m128i lo, hi;
  };

  static F load(const float* p) { return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
  static void store(float* p, F a) {
    _mm_storeu_ps(p, a.lo);
    _mm_storeu_ps(p + 4, a.hi);
  }
  static F set1(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
  static I loadi(const int32_t* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4))};
  }
  static void storei(int32_t* p, I a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), a.hi);
  }
  static I set1i(int32_t x) { return {_mm_set1_epi32(x), _mm_set1_epi32(x)}; }

  // Ordered compares (false with a NaN), as C++'s <, <=, >, >=, ==.
  static F gt(F a, F b) { return {_mm_cmpgt_ps(a.lo, b.lo), _mm_cmpgt_ps(a.hi, b.hi)}; }
  static F ge(F a, F b) { return {_mm_cmpge_ps(a.lo, b.lo), _mm_cmpge_ps(a.hi, b.hi)}; }
  static F lt(F a, F b) { return {_mm_cmplt_ps(a.lo, b.lo), _mm_cmplt_ps(a.hi, b.hi)}; }
  static F eq(F a, F b) { return {_mm_cmpeq_ps(a.lo, b.lo), _mm_cmpeq_ps(a.hi, b.hi)}; }
  static F isNan(F a) { return {_mm_cmpunord_ps(a.lo, a.lo), _mm_cmpunord_ps(a.hi, a.hi)}; }

  static F bitAnd(F a, F b) { return {_mm_and_ps(a.lo, b.lo), _mm_and_ps(a.hi, b.hi)}; }
  static F bitOr(F a, F b) { return {_mm_or_ps(a.lo, b.lo), _mm_or_ps(a.hi, b.hi)}; }
  static F andNot(F a, F b) { return {_mm_andnot_ps(a.lo, b.lo), _mm_andnot_ps(a.hi, b.hi)}; }
  static F select(F m, F a, F b) { return bitOr(bitAnd(m, a), andNot(m, b)); }
  static I selecti(F m, I a, I b) {
    const __m128i ml = _mm_castps_si128(m.lo);
    const __m128i mh = _mm_castps_si128(m.hi);
    return {_mm_or_si128(_mm_and_si128(ml, a.lo), _mm_andnot_si128(ml, b.lo)),
            _mm_or_si128(_mm_and_si128(mh, a.hi), _mm_andnot_si128(mh, b.hi))};
  }
  static int mask(F m) { return _mm_movemask_ps(m.lo) | (_mm_movemask_ps(m.hi) << 4); }
  static F asMask(I a) { return {_mm_castsi128_ps(a.lo), _mm_castsi128_ps(a.hi)}; }

  static I truncate(F a) { return {_mm_cvttps_epi32(a.lo), _mm_cvttps_epi32(a.hi)}; }
  static F toFloat(I a) { return {_mm_cvtepi32_ps(a.lo), _mm_cvtepi32_ps(a.hi)}; }
  static I addi(I a, I b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
  static F eqi(I a, I b) {
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.lo, b.lo)),
            _mm_castsi128_ps(_mm_cmpeq_epi32(a.hi, b.hi))};
  }
  static F gti(I a, I b) {
    return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.lo, b.lo)),
            _mm_castsi128_ps(_mm_cmpgt_epi32(a.hi, b.hi))};
  }

  static F gather(const float* table, I index) {
    alignas(16) int32_t at[8];
    storei(at, index);
    return {_mm_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]]),
            _mm_setr_ps(table[at[4]], table[at[5]], table[at[6]], table[at[7]])};
  }
};

inline Sse2::F operator+(Sse2::F a, Sse2::F b) {
  return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)};
}
inline Sse2::F operator-(Sse2::F a, Sse2::F b) {
  return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)};
}
inline Sse2::F operator*(Sse2::F a, Sse2::F b) {
  return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)};
}

}  // namespace
}  // namespace corvane
