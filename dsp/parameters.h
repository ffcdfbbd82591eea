// The six automatable parameters as pure mappings: a host value in 0..1 to the
// setting it drives, a setting back to a value, and the setting's display text.
// Which engine field or filter a setting lands in is the engine's business.
#pragma once

#include <cstdint>

namespace corvane {

constexpr int32_t kNumParameters = 6;

enum ParameterIndex : int32_t {
  kParamWindow = 0,      // windowAmount, 0..100
  kParamModulation = 1,  // modDepth, 0..100
  kParamAttack = 2,      // attackScale, -80..100
  kParamSustain = 3,     // sustainStretch, -99..100
  kParamHighPass = 4,    // high-pass frequency, 10..1500 Hz
  kParamLowPass = 5,     // low-pass frequency, 2000..20000 Hz
};

// Room a display text needs: any int32 in decimal with sign and terminator.
constexpr int32_t kParameterTextSize = 12;

// True for the indices 0..5.
bool isParameterIndex(int32_t index);

// A value brought into 0..1, not-a-number counting as 0: what a setting is
// made from, and what a host may read back.
float clampToUnit(float value);

// The setting a value gives; the value is clamped to 0..1 first (NaN counts as
// 0). For an index outside 0..5 the result is 0.
int32_t settingFromValue(int32_t index, float value);

// The value that reads a setting back (frequencies may be fractional after a
// filter design clamped them); outside 0..1 for a setting no value reaches.
// 0 for an index outside 0..5.
float valueFromSetting(int32_t index, float setting);

// Writes the setting's display text ("%d" of its truncation) into text, which
// has room for kParameterTextSize characters.
void formatSetting(float setting, char* text);

}  // namespace corvane
