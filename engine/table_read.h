// Phases and table positions of the voices: reduction into one table length
// and the interpolated read. Inline, since the voice loop calls them four
// times per voice and sample.
#pragma once

#include <cmath>
#include <cstdint>

namespace corvane {

// Reduces x into [0, n) (n > 0). Ordinary positions move by one table length,
// exactly as a subtract-or-add loop would; a position that is not finite reads
// as 0, and one many lengths away is reduced in one step, so positions that
// come from arbitrary record bytes can neither hang the loop nor leave the
// table. A tiny negative x whose sum with n rounds up to n lands on 0.
inline float reducePosition(float x, float n) {
  if (!std::isfinite(x)) return 0.0f;
  if (x >= n) {
    x -= n;
    if (x >= n) x = std::fmod(x, n);
  } else if (x < 0.0f) {
    x += n;
    if (x < 0.0f) {
      x = std::fmod(x, n) + n;
    }
  }
  return x >= n ? 0.0f : x;
}

// Linear interpolation between neighbours, wrapping at the end; n > 0.
inline float readTable(const float* table, int32_t n, float x) {
  const float position = reducePosition(x, static_cast<float>(n));
  const int32_t i0 = static_cast<int32_t>(position);
  const int32_t i1 = i0 + 1 == n ? 0 : i0 + 1;
  return table[i0] + (table[i1] - table[i0]) * (position - static_cast<float>(i0));
}

}  // namespace corvane
