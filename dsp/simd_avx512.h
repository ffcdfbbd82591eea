// Eight double lanes in one AVX-512 register, for the cosine and the sine of
// the files built with -mavx512* (dsp/fast_cosine_body.h, dsp/fast_sine_body.h);
// their float work uses the eight lanes of dsp/simd_avx2.h, which the
// compiler then encodes with the AVX-512 forms (mask registers, three-way
// logic). Same rules as there: only the basic IEEE operations, internal linkage.
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX512DQ__)
#error "dsp/simd_avx512.h belongs to files compiled with -mavx512f -mavx512vl -mavx512dq"
#endif

#include <immintrin.h>

#include "dsp/simd_avx2.h"

namespace corvane {
namespace {

struct Avx512Double {
  static constexpr int kLanes = 8;
  struct D {
    __m512d v;
  };
  using M = __mmask8;  // a lane mask

  // The zero-masked conversions: GCC 12 warns about the undefined source
  // register of the plain ones.
  static constexpr __mmask8 kAll = 0xFF;
  // Eight floats, widened exactly.
  static D loadWidened(const float* p) { return {_mm512_maskz_cvtps_pd(kAll, _mm256_loadu_ps(p))}; }
  static __m256 narrowed(D a) { return _mm512_maskz_cvtpd_ps(kAll, a.v); }
  // Rounded to float as a C++ cast rounds.
  static void storeNarrowed(float* p, D a) { _mm256_storeu_ps(p, narrowed(a)); }
  static D set1(double x) { return {_mm512_set1_pd(x)}; }
  // 0, 1, ..., 7: each lane's place.
  static D laneIndices() { return {_mm512_setr_pd(0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0)}; }
  static D abs(D a) { return {_mm512_abs_pd(a.v)}; }
  static D negate(D a) {
    return {_mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(a.v), _mm512_set1_epi64(INT64_MIN)))};
  }
  static M ge(D a, D b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_GE_OQ); }
  static M le(D a, D b) { return _mm512_cmp_pd_mask(a.v, b.v, _CMP_LE_OQ); }
  static M both(M a, M b) { return static_cast<M>(a & b); }
  static int bits(M m) { return m; }
  // Lanes where a and b round to the same float.
  static int sameFloat(D a, D b) {
    return _mm256_cmp_ps_mask(narrowed(a), narrowed(b), _CMP_EQ_OQ);
  }
  static D bitXor(D a, D b) {
    return {
        _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a.v), _mm512_castpd_si512(b.v)))};
  }
  // The sign bits alone.
  static D signBit(D a) {
    return {_mm512_castsi512_pd(
        _mm512_and_si512(_mm512_castpd_si512(a.v), _mm512_set1_epi64(INT64_MIN)))};
  }
  // The lowest bit of each lane moved to its sign bit, every other bit 0.
  static D lowBitToSign(D a) {
    return {_mm512_castsi512_pd(_mm512_maskz_slli_epi64(kAll, _mm512_castpd_si512(a.v), 63))};
  }
};

inline Avx512Double::D operator+(Avx512Double::D a, Avx512Double::D b) {
  return {_mm512_add_pd(a.v, b.v)};
}
inline Avx512Double::D operator-(Avx512Double::D a, Avx512Double::D b) {
  return {_mm512_sub_pd(a.v, b.v)};
}
inline Avx512Double::D operator*(Avx512Double::D a, Avx512Double::D b) {
  return {_mm512_mul_pd(a.v, b.v)};
}

// The AVX2 lanes with AVX-512's gather of eight 64-bit elements: each lane's
// neighbour pair in one instruction, split into its halves by two narrowing
// moves.
struct Avx512Gathers : Avx2 {
  static constexpr __mmask8 kAll = 0xFF;
  static void pairs(const float* table, I index, F& t0, F& t1) {
    // As for the AVX2 gathers: a source the compiler cannot see is zero keeps
    // the gather from waiting for its destination's last writer.
    __m512d source = _mm512_setzero_pd();
    __asm__("" : "+v"(source));
    const __m512i both =
        _mm512_castpd_si512(_mm512_mask_i32gather_pd(source, kAll, index.v, table, 4));
    t0 = {_mm256_castsi256_ps(_mm512_maskz_cvtepi64_epi32(kAll, both))};
    t1 = {_mm256_castsi256_ps(
        _mm512_maskz_cvtepi64_epi32(kAll, _mm512_maskz_srli_epi64(kAll, both, 32)))};
  }
};

}  // namespace
}  // namespace corvane
