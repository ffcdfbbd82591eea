// The six automatable parameters as the engine takes and reads them: a change
// in two halves (build, then publish) and the read-back with its text.
#pragma once

#include <cstdint>

#include "dsp/biquad.h"
#include "engine/plugin_core.h"
#include "engine/program_record.h"

namespace corvane {

// Values outside 0..1 are clamped (NaN counts as 0); indices outside 0..5 are
// ignored, and read as 0 with text untouched. text needs room for
// kSettingTextSize (12, dsp/parameters.h) characters. applyParameter is
// prepareParameter followed by publishParameter.
void applyParameter(PluginCore& core, int32_t index, float value);

// A parameter change in the same two halves as a program application: what
// the value rebuilds ("Window" the carrier table, "HPF" and "LPF" a filter
// design) is built first, and the second half only stores and swaps.
struct StagedParameter {
  int32_t index;  // outside 0..5: nothing to publish
  int32_t setting;
  bool carrierBuilt;
  BiquadDesign design;
};
void prepareParameter(PluginCore& core, int32_t index, float value, StagedParameter& staged);
void publishParameter(PluginCore& core, const StagedParameter& staged);
float readParameter(const PluginCore& core, int32_t index, char* text);
// The setting readParameter reads for index, from a current record and the
// live filters' frequencies held elsewhere (a copy for readers on any
// thread); 0 for an index outside 0..5.
float settingOf(int32_t index, const ProgramRecord& current, float highPass, float lowPass);

}  // namespace corvane
