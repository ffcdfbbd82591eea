// Eight float lanes as two SSE2 registers: the baseline every x86-64
// processor has. Same interface as dsp/simd_avx2.h, same rule: only the basic
// IEEE operations, each the instruction the scalar code compiles to. Tables
// are read with plain loads, since SSE2 has no gather.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "dsp/simd_operators.h"

namespace corvane {
namespace {

struct Sse2 {
  static constexpr int kLanes = 8;
  struct F {
    __m128 lo, hi;
    using FloatLanesOf = Sse2;  // for the operators of dsp/simd_operators.h
  };
  struct I {
    __m128i lo, hi;
    using IntLanesOf = Sse2;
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
  // -a and |a|, as the scalar code flips and clears the sign bit.
  static F negate(F a) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    return {_mm_xor_ps(sign, a.lo), _mm_xor_ps(sign, a.hi)};
  }
  static F abs(F a) { return andNot(set1(-0.0f), a); }
  static F select(F m, F a, F b) { return bitOr(bitAnd(m, a), andNot(m, b)); }
  static I selecti(F m, I a, I b) {
    const __m128i ml = _mm_castps_si128(m.lo);
    const __m128i mh = _mm_castps_si128(m.hi);
    return {_mm_or_si128(_mm_and_si128(ml, a.lo), _mm_andnot_si128(ml, b.lo)),
            _mm_or_si128(_mm_and_si128(mh, a.hi), _mm_andnot_si128(mh, b.hi))};
  }
  static int mask(F m) { return _mm_movemask_ps(m.lo) | (_mm_movemask_ps(m.hi) << 4); }
  // a / 2, as the scalar code divides.
  static F halve(F a) {
    return {_mm_div_ps(a.lo, _mm_set1_ps(2.0f)), _mm_div_ps(a.hi, _mm_set1_ps(2.0f))};
  }
  static F asMask(I a) { return {_mm_castsi128_ps(a.lo), _mm_castsi128_ps(a.hi)}; }

  static I truncate(F a) { return {_mm_cvttps_epi32(a.lo), _mm_cvttps_epi32(a.hi)}; }
  static F toFloat(I a) { return {_mm_cvtepi32_ps(a.lo), _mm_cvtepi32_ps(a.hi)}; }
  static I addi(I a, I b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
  static I subi(I a, I b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
  // 0, 1, ..., 7: each lane's place.
  static I laneIndices() { return {_mm_setr_epi32(0, 1, 2, 3), _mm_setr_epi32(4, 5, 6, 7)}; }
  static F eqi(I a, I b) {
    return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.lo, b.lo)),
            _mm_castsi128_ps(_mm_cmpeq_epi32(a.hi, b.hi))};
  }
  static F gti(I a, I b) {
    return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.lo, b.lo)),
            _mm_castsi128_ps(_mm_cmpgt_epi32(a.hi, b.hi))};
  }

  // mix[k] = (+0 + rows[k][0] + ... + rows[k][7]) * gain[k], added in that
  // order, four samples at a time through two transposes.
  static void sumInVoiceOrder(const float (*rows)[8], const float* gain, float* mix,
                              int32_t count) {
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
      __m128 a0 = _mm_loadu_ps(rows[k]), a1 = _mm_loadu_ps(rows[k + 1]);
      __m128 a2 = _mm_loadu_ps(rows[k + 2]), a3 = _mm_loadu_ps(rows[k + 3]);
      __m128 b0 = _mm_loadu_ps(rows[k] + 4), b1 = _mm_loadu_ps(rows[k + 1] + 4);
      __m128 b2 = _mm_loadu_ps(rows[k + 2] + 4), b3 = _mm_loadu_ps(rows[k + 3] + 4);
      _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
      _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
      __m128 sum = _mm_setzero_ps();
      sum = _mm_add_ps(sum, a0);
      sum = _mm_add_ps(sum, a1);
      sum = _mm_add_ps(sum, a2);
      sum = _mm_add_ps(sum, a3);
      sum = _mm_add_ps(sum, b0);
      sum = _mm_add_ps(sum, b1);
      sum = _mm_add_ps(sum, b2);
      sum = _mm_add_ps(sum, b3);
      _mm_storeu_ps(mix + k, _mm_mul_ps(sum, _mm_loadu_ps(gain + k)));
    }
    for (; k < count; ++k) {
      float sum = 0.0f;
      for (int j = 0; j < kLanes; ++j) sum += rows[k][j];
      mix[k] = sum * gain[k];
    }
  }

  // The neighbours table[i] and table[i + 1] of every lane, each pair one
  // 64-bit load (the tables read this way hold an entry past every i asked).
  static void pairs(const float* table, I index, F& t0, F& t1) {
    alignas(16) int32_t at[8];
    storei(at, index);
    const __m128 l01 = twoPairs(table + at[0], table + at[1]);
    const __m128 l23 = twoPairs(table + at[2], table + at[3]);
    const __m128 l45 = twoPairs(table + at[4], table + at[5]);
    const __m128 l67 = twoPairs(table + at[6], table + at[7]);
    t0 = {_mm_shuffle_ps(l01, l23, _MM_SHUFFLE(2, 0, 2, 0)),
          _mm_shuffle_ps(l45, l67, _MM_SHUFFLE(2, 0, 2, 0))};
    t1 = {_mm_shuffle_ps(l01, l23, _MM_SHUFFLE(3, 1, 3, 1)),
          _mm_shuffle_ps(l45, l67, _MM_SHUFFLE(3, 1, 3, 1))};
  }

  // p[7], p[6], ..., p[0]: eight floats in the lanes in reverse.
  static F loadReversed(const float* p) {
    return {_mm_shuffle_ps(_mm_loadu_ps(p + 4), _mm_loadu_ps(p + 4), _MM_SHUFFLE(0, 1, 2, 3)),
            _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p), _MM_SHUFFLE(0, 1, 2, 3))};
  }
  // table[i] of every lane, eight plain loads.
  static F lookUp(const float* table, I index) {
    alignas(16) int32_t at[8];
    storei(at, index);
    return {_mm_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]]),
            _mm_setr_ps(table[at[4]], table[at[5]], table[at[6]], table[at[7]])};
  }
  static I lookUpInt(const int32_t* table, I index) {
    alignas(16) int32_t at[8];
    storei(at, index);
    return {_mm_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]]),
            _mm_setr_epi32(table[at[4]], table[at[5]], table[at[6]], table[at[7]])};
  }

  // {a[0], a[1], b[0], b[1]}, two 64-bit loads.
  static __m128 twoPairs(const float* a, const float* b) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(b));
  }
};

// Two double lanes, for the cosine and the sine (dsp/fast_cosine_body.h,
// dsp/fast_sine_body.h).
struct Sse2Double {
  static constexpr int kLanes = 2;
  struct D {
    __m128d v;
  };
  using M = D;  // a lane mask
  // Two floats, widened exactly.
  static D loadWidened(const float* p) {
    return {_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
  }
  // Rounded to float as a C++ cast rounds.
  static void storeNarrowed(float* p, D a) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(a.v)));
  }
  static D set1(double x) { return {_mm_set1_pd(x)}; }
  // 0, 1: each lane's place.
  static D laneIndices() { return {_mm_setr_pd(0.0, 1.0)}; }
  static D abs(D a) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), a.v)}; }
  static D negate(D a) { return {_mm_xor_pd(_mm_set1_pd(-0.0), a.v)}; }
  static D ge(D a, D b) { return {_mm_cmpge_pd(a.v, b.v)}; }
  static D le(D a, D b) { return {_mm_cmple_pd(a.v, b.v)}; }
  static D bitAnd(D a, D b) { return {_mm_and_pd(a.v, b.v)}; }
  static int mask(D m) { return _mm_movemask_pd(m.v); }
  static M both(M a, M b) { return bitAnd(a, b); }
  static int bits(M m) { return mask(m); }
  // Lanes where a and b round to the same float.
  static int sameFloat(D a, D b) {
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm_cvtpd_ps(a.v), _mm_cvtpd_ps(b.v))) & 0x3;
  }
  static D bitXor(D a, D b) { return {_mm_xor_pd(a.v, b.v)}; }
  // The sign bits alone.
  static D signBit(D a) { return {_mm_and_pd(_mm_set1_pd(-0.0), a.v)}; }
  // The lowest bit of each lane moved to its sign bit, every other bit 0.
  static D lowBitToSign(D a) {
    return {_mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(a.v), 63))};
  }
};

inline Sse2Double::D operator+(Sse2Double::D a, Sse2Double::D b) { return {_mm_add_pd(a.v, b.v)}; }
inline Sse2Double::D operator-(Sse2Double::D a, Sse2Double::D b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Sse2Double::D operator*(Sse2Double::D a, Sse2Double::D b) { return {_mm_mul_pd(a.v, b.v)}; }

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
