// Single-precision sine, cosine, arctangent, hyperbolic sine and power, the
// same on every platform. The float versions of these in glibc and in the
// Windows C runtime differ in the last bit for some arguments, and the
// recursive parts of the sound (filters, the level delay, the ensemble) carry
// such a bit on into audible differences between the Linux and Windows builds.
// Evaluating in double and rounding once gives the correctly rounded float on
// both, so the two builds render the same samples.
#pragma once

#include <cmath>

#include "dsp/angles.h"

namespace corvane {

inline float sinSingle(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float cosSingle(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float atanSingle(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
inline float sinhSingle(float x) { return static_cast<float>(std::sinh(static_cast<double>(x))); }
inline float powSingle(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace corvane
