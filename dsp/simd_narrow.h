// Up to four float lanes in one SSE register, for the voice passes of a few
// voices: kActive lanes carry voices and only theirs read tables; the other
// lanes hold zeros and are masked like any silent lane. The operations are
// the instructions of dsp/simd_sse2.h (VEX-encoded in the files built for
// AVX2 and AVX-512), so each costs what the scalar instruction costs.
#pragma once

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

#include <cstdint>

#include "dsp/simd_operators.h"

namespace corvane {
namespace {

template <int kActive>
struct Narrow {
  static_assert(kActive >= 1 && kActive <= 4);
  static constexpr int kLanes = 4;
  struct F {
    __m128 v;
    using FloatLanesOf = Narrow;  // for the operators of dsp/simd_operators.h
    friend F operator+(F a, F b) { return {_mm_add_ps(a.v, b.v)}; }
    friend F operator-(F a, F b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend F operator*(F a, F b) { return {_mm_mul_ps(a.v, b.v)}; }
  };
  struct I {
    __m128i v;
    using IntLanesOf = Narrow;
  };

  static F load(const float* p) { return {_mm_loadu_ps(p)}; }
  static void store(float* p, F a) { _mm_storeu_ps(p, a.v); }
  static F set1(float x) { return {_mm_set1_ps(x)}; }
  static I loadi(const int32_t* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  static void storei(int32_t* p, I a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
  static I set1i(int32_t x) { return {_mm_set1_epi32(x)}; }

  // Ordered compares (false with a NaN), as C++'s <, <=, >, >=, ==.
  static F gt(F a, F b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
  static F ge(F a, F b) { return {_mm_cmpge_ps(a.v, b.v)}; }
  static F lt(F a, F b) { return {_mm_cmplt_ps(a.v, b.v)}; }
  static F eq(F a, F b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
  static F isNan(F a) { return {_mm_cmpunord_ps(a.v, a.v)}; }

  static F bitAnd(F a, F b) { return {_mm_and_ps(a.v, b.v)}; }
  static F bitOr(F a, F b) { return {_mm_or_ps(a.v, b.v)}; }
  static F andNot(F a, F b) { return {_mm_andnot_ps(a.v, b.v)}; }
  static F select(F m, F a, F b) {
#if defined(__SSE4_1__)
    return {_mm_blendv_ps(b.v, a.v, m.v)};
#else
    return bitOr(bitAnd(m, a), andNot(m, b));
#endif
  }
  static I selecti(F m, I a, I b) {
    return {_mm_castps_si128(select(m, F{_mm_castsi128_ps(a.v)}, F{_mm_castsi128_ps(b.v)}).v)};
  }
  static int mask(F m) { return _mm_movemask_ps(m.v); }
  static F asMask(I a) { return {_mm_castsi128_ps(a.v)}; }

  static I truncate(F a) { return {_mm_cvttps_epi32(a.v)}; }
  static F toFloat(I a) { return {_mm_cvtepi32_ps(a.v)}; }
  static I addi(I a, I b) { return {_mm_add_epi32(a.v, b.v)}; }
  static F eqi(I a, I b) { return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))}; }
  static F gti(I a, I b) { return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, b.v))}; }

  // table[i] and table[i + 1] of the active lanes, each pair one 64-bit load
  // (the tables read this way hold an entry past every i asked); the other
  // lanes get copies.
  static void pairs(const float* table, I index, F& t0, F& t1) {
    alignas(16) int32_t at[4];
    storei(at, index);
    __m128 low = loadPair(table + at[0]);
    if constexpr (kActive >= 2)
      low = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + at[1]));
    __m128 high = low;
    if constexpr (kActive >= 3) high = loadPair(table + at[2]);
    if constexpr (kActive >= 4)
      high = _mm_loadh_pi(high, reinterpret_cast<const __m64*>(table + at[3]));
    t0 = {_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))};
    t1 = {_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))};
  }
  static __m128 loadPair(const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }

  // mix[k] = (+0 + rows[k][0] + ... ) * gain[k] over the active lanes, added
  // in that order (the silent lanes would add +0, which changes no sum that
  // starts at +0).
  static void sumInVoiceOrder(const float (*rows)[8], const float* gain, float* mix,
                              int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      float sum = 0.0f;
      for (int j = 0; j < kActive; ++j) sum += rows[k][j];
      mix[k] = sum * gain[k];
    }
  }
};

}  // namespace
}  // namespace corvane
