// The automatable parameters' arithmetic: a host value in 0..1 to the setting
// it drives, a setting back to a value, and the setting's display text. What
// each parameter is (its names, range and target) is described once, in the
// engine's parameter table (engine/parameter_table.h).
#pragma once

#include <cstdint>

namespace corvane {

constexpr int32_t kNumParameters = 6;

enum ParameterIndex : int32_t {
  kParamWindow = 0,
  kParamModulation = 1,
  kParamAttack = 2,
  kParamSustain = 3,
  kParamHighPass = 4,
  kParamLowPass = 5,
};

// A linear range: setting = bottom + trunc(span * value), value = (setting -
// bottom) * inverseRange.
struct ParameterMapping {
  float bottom;
  float span;
  float inverseRange;
};

// Room one formatted setting needs: any int32 in decimal with sign and terminator.
constexpr int32_t kSettingTextSize = 12;

// True for the indices 0..5.
bool isParameterIndex(int32_t index);

// A value brought into 0..1, not-a-number counting as 0: what a setting is
// made from, and what a host may read back.
float clampToUnit(float value);

// The setting a value gives; the value is clamped to 0..1 first (NaN counts as 0).
int32_t mappedSetting(const ParameterMapping& mapping, float value);

// The value that reads a setting back.
float mappedValue(const ParameterMapping& mapping, float setting);

// Writes the setting's display text ("%d" of its truncation) into text, which
// has room for kSettingTextSize characters.
void formatSetting(float setting, char* text);

}  // namespace corvane
