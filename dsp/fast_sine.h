// The wavetable builds' sines, many at once: the same floats as sinSingle (the
// double sine rounded once), from a double range reduction and polynomial
// evaluated in SIMD lanes. A lane is taken only when its whole error interval
// rounds to one float; every other argument (a handful of the floats up to
// 65,536 in magnitude, and everything beyond) is handed to std::sin.
#pragma once

#include <cstdint>

namespace corvane {

// out[i] = sinSingle(x[i]) for i < n, bit for bit, for any x (out must not
// overlap x). Returns how many arguments went to std::sin.
using SineBlock = int32_t (*)(const float* x, float* out, int32_t n);
int32_t sineBlockScalar(const float* x, float* out, int32_t n);  // returns n
int32_t sineBlockSse2(const float* x, float* out, int32_t n);
int32_t sineBlockAvx2(const float* x, float* out, int32_t n);
int32_t sineBlockAvx512(const float* x, float* out, int32_t n);

// One partial of a stack: s[i] += amplitude * sinSingle(float(i) * step) for
// i < n, in that order, bit for bit.
using SinePartial = void (*)(float* s, int32_t n, float step, float amplitude);
void addSinePartialScalar(float* s, int32_t n, float step, float amplitude);
void addSinePartialSse2(float* s, int32_t n, float step, float amplitude);
void addSinePartialAvx2(float* s, int32_t n, float step, float amplitude);
void addSinePartialAvx512(float* s, int32_t n, float step, float amplitude);

// The two of one instruction set, as a build takes them.
struct TableSines {
  SineBlock block;
  SinePartial addPartial;
};
// The scalar code itself, one std::sin per argument: the reference.
inline constexpr TableSines kScalarTableSines = {sineBlockScalar, addSinePartialScalar};
inline constexpr TableSines kSse2TableSines = {sineBlockSse2, addSinePartialSse2};
inline constexpr TableSines kAvx2TableSines = {sineBlockAvx2, addSinePartialAvx2};
inline constexpr TableSines kAvx512TableSines = {sineBlockAvx512, addSinePartialAvx512};

// sinSingle out of line, for the SIMD files (they must not compile their own
// copy of an inline function).
float sinSingleOutOfLine(float x);

}  // namespace corvane
