/*
 * Adds a pointer move to a knob's value as a fraction of the knob's full travel.
 */
#include "editor/drag.h"

#include <cstdlib>

namespace corvane {

namespace {

constexpr int32_t kWidthsPerDefaultRange = 3;

int64_t magnitude(int32_t v) { return std::llabs(int64_t{v}); }

}  // namespace

float dragValue(float value, int32_t dx, int32_t dy, float factor, int32_t range,
                int32_t scaledWidth) {
  const int32_t d = magnitude(dx) < magnitude(dy) ? dy : dx;
  // With range 0 and a width of 40 the travel is 120 pixels, so 30 pixels at factor 1 add 0.25.
  const int64_t travel =
      range != 0 ? int64_t{range} : int64_t{kWidthsPerDefaultRange} * scaledWidth;
  float v = value + static_cast<float>(d) * factor / static_cast<float>(travel);
  if (!(v >= 0.0f)) return 0.0f;  // below zero, or not a number
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace corvane
