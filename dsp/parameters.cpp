#include "dsp/parameters.h"

#include <cstdio>

#include "dsp/numeric.h"

namespace corvane {

namespace {

// value -> setting: bottom + trunc(span * v); setting -> value: (s - bottom) * 1/range.
struct Mapping {
  float bottom;
  float span;
  float inverseRange;
};

constexpr Mapping kMappings[kNumParameters] = {
    {0.0f, 100.9f, 0.01f},               // Window
    {0.0f, 100.9f, 0.01f},               // Modulation
    {-80.0f, 180.9f, 0.0055555557f},     // Atack
    {-99.0f, 199.9f, 0.0050251256f},     // Sustain
    {10.0f, 1490.9f, 0.00067114097f},    // HPF
    {2000.0f, 18000.9f, 5.5555556e-5f},  // LPF
};

}  // namespace

float clampToUnit(float value) {
  if (!(value > 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

bool isParameterIndex(int32_t index) { return index >= 0 && index < kNumParameters; }

int32_t settingFromValue(int32_t index, float value) {
  if (!isParameterIndex(index)) return 0;
  const Mapping& m = kMappings[index];
  return static_cast<int32_t>(m.bottom) + truncToInt32(m.span * clampToUnit(value));
}

float valueFromSetting(int32_t index, float setting) {
  if (!isParameterIndex(index)) return 0.0f;
  const Mapping& m = kMappings[index];
  return (setting - m.bottom) * m.inverseRange;
}

void formatSetting(float setting, char* text) {
  std::snprintf(text, kParameterTextSize, "%d", static_cast<int>(truncToInt32(setting)));
}

}  // namespace corvane
