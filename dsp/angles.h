// The angles the sound is built from. Constants only: the SIMD kernels, built
// for other instruction sets, take them from here without taking in any
// inline function that a build for the baseline would share.
#pragma once

namespace corvane {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoPi = 6.283185307179586;
// Pi rounded to single precision, for angles formed in float.
constexpr float kPiSingle = static_cast<float>(kPi);
static_assert(kPiSingle == 3.14159265f, "the float the ensemble's angles were written with");

}  // namespace corvane
