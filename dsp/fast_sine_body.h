// The sine block and the stack's partial for a double-lane flavour V
// (dsp/simd_sse2.h, dsp/simd_avx2.h, dsp/simd_avx512.h), compiled once per
// instruction set by fast_sine_sse2.cpp, fast_sine_avx2.cpp and
// fast_sine_avx512.cpp.
//
// For a = |x| up to 2^16: k = round(a / pi), r = a - k pi and
// sin x = sign(x) (-1)^k sin r, with |r| <= pi/2 + 2^-34. Below, u = 2^-53.
// - The reduction takes pi in three parts: P1 and P2 of at most 33 bits, P3 the
//   rest rounded (pi - P1 - P2 - P3 < 2^-121). k < 2^15, so k P1 and k P2
//   are exact; a is a float, a multiple of 2^-23 once k >= 1, and P1 one of
//   2^-29, so a - k P1 is exact too. The two later subtractions round (2u of
//   r) and k P3 rounds, which with the rest of pi leaves r within
//   2u |r| + k 2^-119 of a - k pi; |sin r| >= 2|r|/pi, so sin r is off by at
//   most pi u relative plus k 2^-119 absolute.
// - sin r = r + r z q(z), z = r^2, q the Taylor series -1/3! + z/5! - ... -
//   z^8/19!: the first term left out, r^21/21!, is below 2.3u of sin r.
// - Estrin's scheme for q: every rounding, charged to the terms under it,
//   adds at most 0.71u of |terms| against |q| >= 0.147, so q is within 5u;
//   z q and r z q add two roundings and z one (8u of r z q, which is at most
//   0.364 |r| <= 0.571 |sin r|), and the last sum one: 5.6u of sin r.
// Together 11u + k 2^-119, and a library sine within an ulp of its double
// (2u) is 13u from y. The spread below, |y| 2^-46 (128u) + k 2^-112, less the
// 2u its own sums may lose, holds that nine times over: when both ends of
// y -+ spread round to one float, the true sine and std::sin's double round
// to that float too.
//
// Everything is worked on |x| and the sign is set by a bit at the end, so -x
// gives exactly the negated float and the same certainty as x; the true sine
// is odd, so the bound holds for negative arguments unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/fast_sine.h"
#include "dsp/lane_block.h"

namespace corvane {
namespace {

template <class V>
struct SineBody {
  using D = typename V::D;

  // V::kLanes floats: the rounded sines, and a bit per lane that is set where
  // the rounding is certain.
  static int evaluate(const float* x, float* out) {
    constexpr double kTop = 65536.0;
    constexpr double kInversePi = 0.3183098861837907;
    constexpr double kRounder = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
    constexpr double kPi1 = 0x1.921fb544p+1;
    constexpr double kPi2 = 0x1.0b4611a6p-33;
    constexpr double kPi3 = 0x1.3198a2e037073p-68;
    constexpr double kMargin = 0x1p-46;
    constexpr double kPerMultiple = 0x1p-112;
    // (-1)^k / (2k + 1)! for k = 1 .. 9.
    constexpr double c1 = -1.0 / 6.0, c2 = 1.0 / 120.0, c3 = -1.0 / 5040.0;
    constexpr double c4 = 1.0 / 362880.0, c5 = -1.0 / 39916800.0, c6 = 1.0 / 6227020800.0;
    constexpr double c7 = -1.0 / 1307674368000.0, c8 = 1.0 / 355687428096000.0;
    constexpr double c9 = -1.0 / 121645100408832000.0;

    const D signedX = V::loadWidened(x);
    const D a = V::abs(signedX);
    // Not a number fails this too.
    const typename V::M inside = V::le(a, V::set1(kTop));
    const D shifted = a * V::set1(kInversePi) + V::set1(kRounder);
    const D k = shifted - V::set1(kRounder);
    const D r = ((a - k * V::set1(kPi1)) - k * V::set1(kPi2)) - k * V::set1(kPi3);
    const D z = r * r;
    const D z2 = z * z;
    const D z4 = z2 * z2;
    const D q0 = (V::set1(c1) + V::set1(c2) * z) + (V::set1(c3) + V::set1(c4) * z) * z2;
    const D q1 = (V::set1(c5) + V::set1(c6) * z) + (V::set1(c7) + V::set1(c8) * z) * z2;
    const D q = q0 + (q1 + V::set1(c9) * z4) * z4;
    const D y = r + r * (z * q);
    const D spread = V::abs(y) * V::set1(kMargin) + k * V::set1(kPerMultiple);
    // k's parity is the lowest bit of the shifted sum.
    const D sign = V::bitXor(V::signBit(signedX), V::lowBitToSign(shifted));
    V::storeNarrowed(out, V::bitXor(y, sign));
    return V::sameFloat(y - spread, y + spread) & V::bits(inside);
  }

  static float scalar(float x) { return sinSingleOutOfLine(x); }

  // s[i] += amplitude * sinSingle(float(i) * step) for i < n. The arguments
  // are formed in the lanes: i times step is exact in double, so rounding it
  // to float gives the float product. A last short group is evaluated whole
  // and only its first lanes are added.
  static void addPartial(float* s, int32_t n, float step, float amplitude) {
    constexpr int32_t kLanes = V::kLanes;
    float x[size_t{2 * kLanes}];
    float y[size_t{2 * kLanes}];
    const D stepWide = V::set1(static_cast<double>(step));
    const D lowLanes = V::laneIndices();
    const D highLanes = lowLanes + V::set1(static_cast<double>(kLanes));
    for (int32_t i = 0; i < n; i += 2 * kLanes) {
      const D first = V::set1(static_cast<double>(i));
      V::storeNarrowed(x, (first + lowLanes) * stepWide);
      V::storeNarrowed(x + kLanes, (first + highLanes) * stepWide);
      // Two groups per step, so that the processor overlaps their chains;
      // each is added on its own, read back as wide as it was written.
      const int low = evaluate(x, y);
      const int high = evaluate(x + kLanes, y + kLanes);
      addGroup(s + i, n - i, x, y, low, amplitude);
      addGroup(s + i + kLanes, n - i - kLanes, x + kLanes, y + kLanes, high, amplitude);
    }
  }

  // s[k] += amplitude * y[k] for the first `room` of the group's lanes, y
  // taken from std::sin where the lane was not certain.
  static void addGroup(float* s, int32_t room, const float* x, float* y, int certain,
                       float amplitude) {
    constexpr int32_t kLanes = V::kLanes;
    constexpr int kAll = (1 << kLanes) - 1;
    if (room >= kLanes) {
      if (certain != kAll) fallBack(x, y, certain, kLanes);
      for (int32_t k = 0; k < kLanes; ++k) s[k] += amplitude * y[k];
    } else if (room > 0) {
      fallBack(x, y, certain, room);
      for (int32_t k = 0; k < room; ++k) s[k] += amplitude * y[k];
    }
  }

  static void fallBack(const float* x, float* y, int certain, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      if (((certain >> k) & 1) == 0) y[k] = scalar(x[k]);
    }
  }
};

}  // namespace
}  // namespace corvane
