/*
 * Looks each parameter up in kParameterTable and carries its value to the current program record
 * or a live filter, and back again. A StagedParameter links the two halves of a change:
 * prepareParameter fills it, and publishParameter alone writes the record field or installs the
 * design. A rebuilt carrier table is not in that struct, only a flag for it, so each publish
 * belongs right after its own prepare.
 */
#include "engine/parameters.h"

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/parameters.h"
#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "engine/wavetable_storage.h"

namespace corvane {

namespace {

// The live filter a parameter moves.
Biquad& liveFilter(Engine& engine, ParameterTarget target) {
  // Any target but highPass gives the low-pass, so callers rule out programField first.
  return target == ParameterTarget::highPass ? engine.highPass : engine.lowPass;
}

}  // namespace

int32_t settingFromValue(int32_t index, float value) {
  if (!isParameterIndex(index)) return 0;
  // For "Sustain", 0.5 gives -99 + trunc(99.95) = 0, which reads back as 99 / 199, about 0.497.
  return mappedSetting(kParameterTable[index].mapping, value);
}

float valueFromSetting(int32_t index, float setting) {
  if (!isParameterIndex(index)) return 0.0f;
  return mappedValue(kParameterTable[index].mapping, setting);
}

void prepareParameter(PluginCore& core, int32_t index, float value, StagedParameter& staged) {
  staged = StagedParameter{};
  // Zero is a valid index, so clearing alone would publish parameter 0 after an ignored call.
  staged.index = -1;
  if (!isParameterIndex(index)) return;
  Engine& engine = *core.engine;
  const ParameterEntry& entry = kParameterTable[index];
  staged.index = index;
  staged.setting = settingFromValue(index, value);
  if (entry.rebuildsCarrier) {
    // The new setting is passed separately because the program record holds the old one until
    // publishing.
    staged.carrierBuilt = buildSpareCarrier(
        engine, *engine.currentProgram, static_cast<int8_t>(staged.setting), engine.tableLength);
  }
  if (entry.target != ParameterTarget::programField) {
    const Biquad& filter = liveFilter(engine, entry.target);
    // Type and q come from the live filter, so only the frequency changes.
    staged.design =
        designFor(filter.type, static_cast<float>(staged.setting), filter.q, core.sampleRate);
  }
}

void publishParameter(PluginCore& core, const StagedParameter& staged) {
  if (!isParameterIndex(staged.index)) return;
  Engine& engine = *core.engine;
  const ParameterEntry& entry = kParameterTable[staged.index];
  if (entry.target == ParameterTarget::programField) {
    (*engine.currentProgram).*entry.field = static_cast<int8_t>(staged.setting);
    // Without a built table the field is still stored, but no swap takes place.
    if (entry.rebuildsCarrier && staged.carrierBuilt) swapInCarrier(engine);
  } else {
    installDesign(liveFilter(engine, entry.target), staged.design);
  }
}

void applyParameter(PluginCore& core, int32_t index, float value) {
  StagedParameter staged;
  prepareParameter(core, index, value, staged);
  publishParameter(core, staged);
}

float settingOf(int32_t index, const ProgramRecord& current, float highPass, float lowPass) {
  if (!isParameterIndex(index)) return 0.0f;
  const ParameterEntry& entry = kParameterTable[index];
  switch (entry.target) {
    case ParameterTarget::programField:
      return static_cast<float>(current.*entry.field);
    case ParameterTarget::highPass:
      return highPass;
    case ParameterTarget::lowPass:
      return lowPass;
  }
  return 0.0f;
}

float readParameter(const PluginCore& core, int32_t index, char* text) {
  if (!isParameterIndex(index)) return 0.0f;
  const Engine& engine = *core.engine;
  const float setting =
      settingOf(index, *engine.currentProgram, engine.highPass.frequency, engine.lowPass.frequency);
  if (text != nullptr) formatSetting(setting, text);
  return valueFromSetting(index, setting);
}

}  // namespace corvane
