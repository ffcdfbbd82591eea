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

namespace corvane {
namespace {

struct Avx2 {
  static constexpr int kLanes = 8;
  struct F {
    __m256 v;
  };
  struct I {
    __m256i v;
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
  // m ? a : b, lane by lane; m holds all ones or all zeros per lane.
  static F select(F m, F a, F b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }
  static I selecti(F m, I a, I b) {
    return {_mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(b.v), _mm256_castsi256_ps(a.v), m.v))};
  }
  static int mask(F m) { return _mm256_movemask_ps(m.v); }
  static F asMask(I a) { return {_mm256_castsi256_ps(a.v)}; }

  // Truncation toward zero, as a C++ cast of a value inside the int32 range.
  static I truncate(F a) { return {_mm256_cvttps_epi32(a.v)}; }
  static F toFloat(I a) { return {_mm256_cvtepi32_ps(a.v)}; }
  static I addi(I a, I b) { return {_mm256_add_epi32(a.v, b.v)}; }
  static F eqi(I a, I b) { return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(a.v, b.v))}; }
  static F gti(I a, I b) { return {_mm256_castsi256_ps(_mm256_cmpgt_epi32(a.v, b.v))}; }

  // table[index] per lane. GCC drops the zeroed source and the all-ones mask
  // of the gather when it can see them, and the gather then waits for the
  // last writer of its destination register: hiding both keeps the
  // iterations apart.
  static F gather(const float* table, I index) {
    __m256 source = _mm256_setzero_ps();
    __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    __asm__("" : "+x"(source));
    __asm__("" : "+x"(all));
    return {_mm256_mask_i32gather_ps(source, table, index.v, all, 4)};
  }
};

inline Avx2::F operator+(Avx2::F a, Avx2::F b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Avx2::F operator-(Avx2::F a, Avx2::F b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Avx2::F operator*(Avx2::F a, Avx2::F b) { return {_mm256_mul_ps(a.v, b.v)}; }

}  // namespace
}  // namespace corvane
