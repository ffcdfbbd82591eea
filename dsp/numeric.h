// Checked conversions. Record fields come from host chunks and text files, so a
// float that reaches an integer may be huge or not a number; converting such a
// value with a plain cast is undefined behaviour. Every such conversion goes
// through here.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane {

// Truncates toward zero like a cast; not-a-number gives 0, values beyond the
// int32 range saturate.
inline int32_t truncToInt32(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

inline int32_t truncToInt32(float x) { return truncToInt32(static_cast<double>(x)); }

// Saturates a wide integer into int32.
inline int32_t saturateToInt32(int64_t x) {
  if (x > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (x < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

inline bool isFinite(float x) { return std::isfinite(x); }

}  // namespace corvane
