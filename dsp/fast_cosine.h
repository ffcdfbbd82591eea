// The ensemble's cosines, many at once: the same floats as cosSingle (the
// double cosine rounded once), from a double polynomial evaluated in SIMD
// lanes. A lane is taken only when the polynomial's whole error interval
// rounds to one float; every other argument (57 of the 1,078,530,012 floats
// in [0, pi], and anything outside that range) is handed to std::cos.
#pragma once

#include <cstdint>

namespace corvane {

// out[i] = cosSingle(x[i]) for i < n, bit for bit, for any x. Returns how
// many arguments went to std::cos.
using CosineBlock = int32_t (*)(const float* x, float* out, int32_t n);
int32_t cosineBlockSse2(const float* x, float* out, int32_t n);
int32_t cosineBlockAvx2(const float* x, float* out, int32_t n);

// cosSingle, out of line for the SIMD files (they must not compile their own
// copy of an inline function).
float cosSingleOutOfLine(float x);

}  // namespace corvane
