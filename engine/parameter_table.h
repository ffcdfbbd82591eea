// The six automatable parameters, each described once: the name and unit label
// the host shows, the editor's caption, how a host value maps to the setting,
// and where the setting lands with the work a change of it takes. Host access,
// the engine, the editor and the host strings all read this one table.
#pragma once

#include <cstdint>

#include "dsp/parameters.h"
#include "engine/program_record.h"

namespace corvane {

// Where a parameter's setting lands.
enum class ParameterTarget : uint8_t {
  programField,  // a signed byte of the current program (ParameterEntry::field)
  highPass,      // the live high-pass frequency, until the next program application
  lowPass,       // the live low-pass frequency, likewise
};

struct ParameterEntry {
  const char* name;     // as the host shows it
  const char* label;    // the unit
  const char* caption;  // under the editor's knob
  ParameterMapping mapping;
  ParameterTarget target;
  int8_t ProgramRecord::*field;  // for a program field; null otherwise
  bool rebuildsCarrier;          // the carrier table is built from the setting
};

// value -> setting: bottom + trunc(span * value); setting -> value: (setting -
// bottom) / range. Each span is its range plus nine tenths of a step, which
// lifts every value by up to 0.9 of a step before the truncation: a value that
// rounding left a hair below a setting (a read-back of it, say) still gives
// that setting, and the values within 0.9 / span of 1 all give the top.
// clang-format off
inline constexpr ParameterEntry kParameterTable[kNumParameters] = {
    // name        label   caption    bottom    span      1/range            target                         field                          carrier
    {"Window",     "[%]",  "Window",  {0.0f,    100.9f,   1.0f / 100.0f},   ParameterTarget::programField, &ProgramRecord::windowAmount,   true},
    {"Modulation", "[%]",  "Mod.",    {0.0f,    100.9f,   1.0f / 100.0f},   ParameterTarget::programField, &ProgramRecord::modDepth,       false},
    {"Atack",      "[%]",  "Atack",   {-80.0f,  180.9f,   1.0f / 180.0f},   ParameterTarget::programField, &ProgramRecord::attackScale,    false},
    {"Sustain",    "[%]",  "Sustain", {-99.0f,  199.9f,   1.0f / 199.0f},   ParameterTarget::programField, &ProgramRecord::sustainStretch, false},
    {"HPF",        "[Hz]", "HP",      {10.0f,   1490.9f,  1.0f / 1490.0f},  ParameterTarget::highPass,     nullptr,                        false},
    {"LPF",        "[Hz]", "LP",      {2000.0f, 18000.9f, 1.0f / 18000.0f}, ParameterTarget::lowPass,      nullptr,                        false},
};
// clang-format on

// The setting a value gives; the value is clamped to 0..1 first (NaN counts as
// 0). For an index outside 0..5 the result is 0.
int32_t settingFromValue(int32_t index, float value);

// The value that reads a setting back (frequencies may be fractional after a
// filter design clamped them); outside 0..1 for a setting no value reaches.
// 0 for an index outside 0..5.
float valueFromSetting(int32_t index, float setting);

}  // namespace corvane
