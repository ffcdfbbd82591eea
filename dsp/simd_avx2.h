// Eight float lanes in one AVX2 register, for the kernels built with -mavx2.
// Only the basic IEEE operations, each the very instruction the scalar code
// compiles to, so a lane computes bit for bit what the scalar code computes.
// Everything here has internal linkage: no inline function compiled for AVX2
// may be merged by the linker with a baseline copy that older processors run.
#pragma once

#if !defined(__AVX2__)
#error "dsp/simd_avx2.h belongs to files compiled with -mavx2"
#endif

#include <immintrin.h>

#include <cstdint>

#include "dsp/simd_operators.h"

namespace corvane {
namespace {

struct Avx2 {
  static constexpr int kLanes = 8;
  struct F {
    __m256 v;
    using FloatLanesOf = Avx2;  // for the operators of dsp/simd_operators.h
  };
  struct I {
    __m256i v;
    using IntLanesOf = Avx2;
  };

  static F load(const float* p) { return {_mm256_loadu_ps(p)}; }
  static void store(float* p, F a) { _mm256_storeu_ps(p, a.v); }
  static F set1(float x) { return {_mm256_set1_ps(x)}; }
  static I loadi(const int32_t* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  static void storei(int32_t* p, I a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v); }
  static I set1i(int32_t x) { return {_mm256_set1_epi32(x)}; }

  // Ordered compares (false with a NaN), as C++'s <, <=, >, >=, ==.
  static F gt(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
  static F ge(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
  static F lt(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
  static F eq(F a, F b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
  // True where a is not a number (C++'s a != a).
  static F isNan(F a) { return {_mm256_cmp_ps(a.v, a.v, _CMP_UNORD_Q)}; }

  static F bitAnd(F a, F b) { return {_mm256_and_ps(a.v, b.v)}; }
  static F bitOr(F a, F b) { return {_mm256_or_ps(a.v, b.v)}; }
  // ~a & b
  static F andNot(F a, F b) { return {_mm256_andnot_ps(a.v, b.v)}; }
  // -a and |a|, as the scalar code flips and clears the sign bit.
  static F negate(F a) { return {_mm256_xor_ps(_mm256_set1_ps(-0.0f), a.v)}; }
  static F abs(F a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }
  // m ? a : b, lane by lane; m holds all ones or all zeros per lane.
  static F select(F m, F a, F b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }
  static I selecti(F m, I a, I b) {
    return {_mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b.v), _mm256_castsi256_ps(a.v), m.v))};
  }
  static int mask(F m) { return _mm256_movemask_ps(m.v); }
  // a / 2, as the scalar code divides.
  static F halve(F a) { return {_mm256_div_ps(a.v, _mm256_set1_ps(2.0f))}; }
  static F asMask(I a) { return {_mm256_castsi256_ps(a.v)}; }

  // Truncation toward zero, as a C++ cast of a value inside the int32 range.
  static I truncate(F a) { return {_mm256_cvttps_epi32(a.v)}; }
  static F toFloat(I a) { return {_mm256_cvtepi32_ps(a.v)}; }
  static I addi(I a, I b) { return {_mm256_add_epi32(a.v, b.v)}; }
  static I subi(I a, I b) { return {_mm256_sub_epi32(a.v, b.v)}; }
  // 0, 1, ..., 7: each lane's place.
  static I laneIndices() { return {_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)}; }
  static F eqi(I a, I b) { return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(a.v, b.v))}; }
  static F gti(I a, I b) { return {_mm256_castsi256_ps(_mm256_cmpgt_epi32(a.v, b.v))}; }

  // mix[k] = (+0 + rows[k][0] + ... + rows[k][7]) * gain[k], added in that
  // order, eight samples at a time through a transpose.
  static void sumInVoiceOrder(const float (*rows)[8], const float* gain, float* mix,
                              int32_t count) {
    int32_t k = 0;
    for (; k + 8 <= count; k += 8) {
      const __m256 r0 = _mm256_loadu_ps(rows[k]), r1 = _mm256_loadu_ps(rows[k + 1]);
      const __m256 r2 = _mm256_loadu_ps(rows[k + 2]), r3 = _mm256_loadu_ps(rows[k + 3]);
      const __m256 r4 = _mm256_loadu_ps(rows[k + 4]), r5 = _mm256_loadu_ps(rows[k + 5]);
      const __m256 r6 = _mm256_loadu_ps(rows[k + 6]), r7 = _mm256_loadu_ps(rows[k + 7]);
      const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
      const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
      const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
      const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
      const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
      const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
      const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
      const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
      const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
      const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
      const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
      const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
      __m256 sum = _mm256_setzero_ps();
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u0, u4, 0x20));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u1, u5, 0x20));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u2, u6, 0x20));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u3, u7, 0x20));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u0, u4, 0x31));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u1, u5, 0x31));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u2, u6, 0x31));
      sum = _mm256_add_ps(sum, _mm256_permute2f128_ps(u3, u7, 0x31));
      _mm256_storeu_ps(mix + k, _mm256_mul_ps(sum, _mm256_loadu_ps(gain + k)));
    }
    for (; k < count; ++k) {
      float sum = 0.0f;
      for (int j = 0; j < kLanes; ++j) sum += rows[k][j];
      mix[k] = sum * gain[k];
    }
  }

  // The neighbours table[i] and table[i + 1] of every lane (the tables read
  // this way hold an entry past every i asked), in one of two ways whose
  // speed depends on the processor: pairsGathered takes each lane's pair as
  // one 64-bit element of two hardware gathers, pairsLoaded as eight plain
  // 64-bit loads. The lanes go to the gathers as (0 1 4 5) and (2 3 6 7), so
  // that one shuffle per neighbour puts them back in order.
  static void pairsGathered(const float* table, I index, F& t0, F& t1) {
    const __m256i order = _mm256_permute4x64_epi64(index.v, _MM_SHUFFLE(3, 1, 2, 0));
    const __m256 a = _mm256_castpd_ps(gatherPairs(table, _mm256_castsi256_si128(order)));
    const __m256 b = _mm256_castpd_ps(gatherPairs(table, _mm256_extracti128_si256(order, 1)));
    t0 = {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))};
    t1 = {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
  }
  static void pairsLoaded(const float* table, I index, F& t0, F& t1) {
    int32_t at[8];
    storei(at, index);
    const __m256 a =
        _mm256_insertf128_ps(_mm256_castps128_ps256(twoPairs(table + at[0], table + at[1])),
                             twoPairs(table + at[4], table + at[5]), 1);
    const __m256 b =
        _mm256_insertf128_ps(_mm256_castps128_ps256(twoPairs(table + at[2], table + at[3])),
                             twoPairs(table + at[6], table + at[7]), 1);
    t0 = {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))};
    t1 = {_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
  }

  // p[7], p[6], ..., p[0]: eight floats in the lanes in reverse.
  static F loadReversed(const float* p) {
    return {
        _mm256_permutevar8x32_ps(_mm256_loadu_ps(p), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0))};
  }
  // table[i] of every lane, eight plain loads.
  static F lookUp(const float* table, I index) {
    int32_t at[8];
    storei(at, index);
    return {_mm256_setr_ps(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]],
                           table[at[5]], table[at[6]], table[at[7]])};
  }
  static I lookUpInt(const int32_t* table, I index) {
    int32_t at[8];
    storei(at, index);
    return {_mm256_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]],
                              table[at[5]], table[at[6]], table[at[7]])};
  }

  // Four 64-bit elements at table + 4 x index. GCC drops the zeroed source
  // and the all-ones mask of a gather when it can see them, and the gather
  // then waits for the last writer of its destination register: hiding both
  // keeps the iterations apart.
  static __m256d gatherPairs(const float* table, __m128i index) {
    __m256d source = _mm256_setzero_pd();
    __m256d all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
    __asm__("" : "+x"(source));
    __asm__("" : "+x"(all));
    return _mm256_mask_i32gather_pd(source, reinterpret_cast<const double*>(table), index, all, 4);
  }
  // {a[0], a[1], b[0], b[1]}, two 64-bit loads.
  static __m128 twoPairs(const float* a, const float* b) {
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(b));
  }
};

// The AVX2 lanes with each way of reading pairs, as the voice pass takes them.
struct Avx2Gathers : Avx2 {
  static void pairs(const float* table, I index, F& t0, F& t1) {
    pairsGathered(table, index, t0, t1);
  }
};
struct Avx2Loads : Avx2 {
  static void pairs(const float* table, I index, F& t0, F& t1) {
    pairsLoaded(table, index, t0, t1);
  }
};

// Four double lanes, for the cosine and the sine (dsp/fast_cosine_body.h,
// dsp/fast_sine_body.h).
struct Avx2Double {
  static constexpr int kLanes = 4;
  struct D {
    __m256d v;
  };
  using M = D;  // a lane mask
  // Four floats, widened exactly.
  static D loadWidened(const float* p) { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
  // Rounded to float as a C++ cast rounds.
  static void storeNarrowed(float* p, D a) { _mm_storeu_ps(p, _mm256_cvtpd_ps(a.v)); }
  static D set1(double x) { return {_mm256_set1_pd(x)}; }
  // 0, 1, 2, 3: each lane's place.
  static D laneIndices() { return {_mm256_setr_pd(0.0, 1.0, 2.0, 3.0)}; }
  static D abs(D a) { return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)}; }
  static D negate(D a) { return {_mm256_xor_pd(_mm256_set1_pd(-0.0), a.v)}; }
  static D ge(D a, D b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)}; }
  static D le(D a, D b) { return {_mm256_cmp_pd(a.v, b.v, _CMP_LE_OQ)}; }
  static D bitAnd(D a, D b) { return {_mm256_and_pd(a.v, b.v)}; }
  static int mask(D m) { return _mm256_movemask_pd(m.v); }
  static M both(M a, M b) { return bitAnd(a, b); }
  static int bits(M m) { return mask(m); }
  // Lanes where a and b round to the same float.
  static int sameFloat(D a, D b) {
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm256_cvtpd_ps(a.v), _mm256_cvtpd_ps(b.v)));
  }
  static D bitXor(D a, D b) { return {_mm256_xor_pd(a.v, b.v)}; }
  // The sign bits alone.
  static D signBit(D a) { return {_mm256_and_pd(_mm256_set1_pd(-0.0), a.v)}; }
  // The lowest bit of each lane moved to its sign bit, every other bit 0.
  static D lowBitToSign(D a) {
    return {_mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a.v), 63))};
  }
};

inline Avx2Double::D operator+(Avx2Double::D a, Avx2Double::D b) {
  return {_mm256_add_pd(a.v, b.v)};
}
inline Avx2Double::D operator-(Avx2Double::D a, Avx2Double::D b) {
  return {_mm256_sub_pd(a.v, b.v)};
}
inline Avx2Double::D operator*(Avx2Double::D a, Avx2Double::D b) {
  return {_mm256_mul_pd(a.v, b.v)};
}

inline Avx2::F operator+(Avx2::F a, Avx2::F b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Avx2::F operator-(Avx2::F a, Avx2::F b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Avx2::F operator*(Avx2::F a, Avx2::F b) { return {_mm256_mul_ps(a.v, b.v)}; }

}  // namespace
}  // namespace corvane
