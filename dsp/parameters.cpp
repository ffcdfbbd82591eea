/*
 * Converts between host values in 0..1 and settings, clamping on the way in and saturating where a
 * float becomes an integer.
 */
#include "dsp/parameters.h"

#include <cstdio>

#include "dsp/numeric.h"

namespace corvane {

float clampToUnit(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

bool isParameterIndex(int32_t index) { return index >= 0 && index < kNumParameters; }

int32_t mappedSetting(const ParameterMapping& m, float value) {
  // With bottom 10 and span 5, a value of 0.5 gives 10 + trunc(2.5) = 12.
  return static_cast<int32_t>(m.bottom) + truncToInt32(m.span * clampToUnit(value));
}

float mappedValue(const ParameterMapping& m, float setting) {
  return (setting - m.bottom) * m.inverseRange;
}

void formatSetting(float setting, char* text) {
  std::snprintf(text, kSettingTextSize, "%d", static_cast<int>(truncToInt32(setting)));
}

}  // namespace corvane
