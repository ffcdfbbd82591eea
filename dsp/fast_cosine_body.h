// cosineBlock and sweepBlock for a double-lane flavour V (dsp/simd_sse2.h,
// dsp/simd_avx2.h, dsp/simd_avx512.h), compiled once per instruction set by
// fast_cosine_sse2.cpp, fast_cosine_avx2.cpp and fast_cosine_avx512.cpp.
//
// For x in [0, pi_f] (pi_f = 3.14159265f, a little above pi): cos x = -sin t
// with t = x - pi/2 in double, pi/2 split in two doubles. The first
// subtraction is exact wherever sin t is small (x near pi/2); where it is
// not, sin is flat, so its rounding error does not matter. sin t is the
// Taylor series t (1 - t^2/3! + ... - t^22/23!), whose truncation error on
// |t| <= pi/2 + 1e-7 is below 2^-66 relative; the reduction and the
// evaluation add less than 2^-50. The tested margin of 2^-46 holds that
// several times over: if both ends of y (1 -+ 2^-46) round to the same
// float, the true cosine and std::cos's double (within an ulp of it) round
// to that float too.
#pragma once

#include <cstdint>

#include "dsp/angles.h"
#include "dsp/fast_cosine.h"
#include "dsp/lane_block.h"

namespace corvane {
namespace {

template <class V>
struct CosineBody {
  using D = typename V::D;

  // Four floats (AVX2) or two (SSE2): the rounded cosines, and a bit per lane
  // that is set where the rounding is certain.
  static int evaluate(const float* x, float* out) {
    constexpr double kHalfPiHigh = kHalfPi;
    constexpr double kHalfPiLow = 6.123233995736766e-17;
    constexpr double kTop = static_cast<double>(kPiSingle);
    constexpr double kMargin = 1.4210854715202004e-14;  // 2^-46
    // (-1)^k / (2k + 1)! for k = 0 .. 11.
    constexpr double c0 = 1.0, c1 = -1.0 / 6.0, c2 = 1.0 / 120.0, c3 = -1.0 / 5040.0;
    constexpr double c4 = 1.0 / 362880.0, c5 = -1.0 / 39916800.0, c6 = 1.0 / 6227020800.0;
    constexpr double c7 = -1.0 / 1307674368000.0, c8 = 1.0 / 355687428096000.0;
    constexpr double c9 = -1.0 / 121645100408832000.0, c10 = 1.0 / 51090942171709440000.0;
    constexpr double c11 = -1.0 / 25852016738884976640000.0;

    const D a = V::loadWidened(x);
    const typename V::M inside = V::both(V::ge(a, V::set1(0.0)), V::le(a, V::set1(kTop)));
    const D t = (a - V::set1(kHalfPiHigh)) - V::set1(kHalfPiLow);
    // Estrin's scheme: a third of Horner's chain of dependent steps.
    const D z = t * t;
    const D z2 = z * z;
    const D z4 = z2 * z2;
    const D p0 = (V::set1(c0) + V::set1(c1) * z) + (V::set1(c2) + V::set1(c3) * z) * z2;
    const D p1 = (V::set1(c4) + V::set1(c5) * z) + (V::set1(c6) + V::set1(c7) * z) * z2;
    const D p2 = (V::set1(c8) + V::set1(c9) * z) + (V::set1(c10) + V::set1(c11) * z) * z2;
    const D series = p0 + (p1 + p2 * z4) * z4;
    const D y = V::negate(t * series);
    const D spread = V::abs(y) * V::set1(kMargin);
    V::storeNarrowed(out, y);
    return V::sameFloat(y - spread, y + spread) & V::bits(inside);
  }

  static float scalar(float x) { return cosSingleOutOfLine(x); }

  static int32_t run(const float* x, float* out, int32_t n) {
    return runLaneBlock<V, CosineBody>(x, out, n);
  }
};

// sweepBlock for a float flavour S and its double flavour V: sweepPoint's
// steps lane by lane, then the cosines, then the weights.
template <class S, class V>
struct SweepBody {
  using F = typename S::F;
  using I = typename S::I;
  using D = typename V::D;

  static void run(const SweepArrays& a, int32_t n) {
    constexpr int32_t kLastTap = 15;
    const int32_t whole = n - n % S::kLanes;
    for (int32_t i = 0; i < whole; i += S::kLanes) {
      const F b = S::load(a.phases + i) * S::set1(15.0f);
      I c = S::truncate(b);
      c = S::selecti(S::gti(c, S::set1i(kLastTap)), S::set1i(kLastTap), c);
      S::storei(a.taps + i, c);
      S::store(a.nearAngles + i, b - S::toFloat(c));  // f, widened below
      S::store(a.farAngles + i, (S::toFloat(S::addi(c, S::set1i(1))) - b) * S::set1(kPiSingle));
    }
    // The near angle is f times pi in double, rounded once.
    for (int32_t i = 0; i < whole; i += V::kLanes) {
      V::storeNarrowed(a.nearAngles + i, V::loadWidened(a.nearAngles + i) * V::set1(kPi));
    }
    CosineBody<V>::run(a.nearAngles, a.nearWeights, whole);
    CosineBody<V>::run(a.farAngles, a.farWeights, whole);
    for (int32_t i = 0; i < whole; i += S::kLanes) {
      S::store(a.nearWeights + i, S::halve(S::load(a.nearWeights + i) + S::set1(1.0f)));
      S::store(a.farWeights + i, S::halve(S::load(a.farWeights + i) + S::set1(1.0f)));
    }
    for (int32_t i = whole; i < n; ++i) sweepSampleOutOfLine(a, i);
  }
};

}  // namespace
}  // namespace corvane
