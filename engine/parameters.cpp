#include "dsp/parameters.h"

#include <cstdint>

#include "dsp/biquad.h"
#include "engine/engine.h"
#include "engine/wavetable_storage.h"

namespace corvane {

void prepareParameter(PluginCore& core, int32_t index, float value, StagedParameter& staged) {
  staged = StagedParameter{};
  staged.index = -1;
  if (!isParameterIndex(index)) return;
  Engine& engine = *core.engine;
  staged.index = index;
  staged.setting = settingFromValue(index, value);
  switch (index) {
    case kParamWindow:
      staged.carrierBuilt = buildSpareCarrier(engine, *engine.currentProgram,
                                              static_cast<int8_t>(staged.setting), engine.tableLength);
      break;
    case kParamHighPass:
      staged.design = designFor(engine.highPass.type, static_cast<float>(staged.setting),
                                engine.highPass.q, core.sampleRate);
      break;
    case kParamLowPass:
      staged.design = designFor(engine.lowPass.type, static_cast<float>(staged.setting),
                                engine.lowPass.q, core.sampleRate);
      break;
    default:
      break;
  }
}

void publishParameter(PluginCore& core, const StagedParameter& staged) {
  if (!isParameterIndex(staged.index)) return;
  Engine& engine = *core.engine;
  ProgramRecord& program = *engine.currentProgram;
  switch (staged.index) {
    case kParamWindow:
      program.windowAmount = static_cast<int8_t>(staged.setting);
      if (staged.carrierBuilt) swapInCarrier(engine);
      break;
    case kParamModulation:
      program.modDepth = static_cast<int8_t>(staged.setting);
      break;
    case kParamAttack:
      program.attackScale = static_cast<int8_t>(staged.setting);
      break;
    case kParamSustain:
      program.sustainStretch = static_cast<int8_t>(staged.setting);
      break;
    case kParamHighPass:
      installDesign(engine.highPass, staged.design);
      break;
    case kParamLowPass:
      installDesign(engine.lowPass, staged.design);
      break;
    default:
      break;
  }
}

void applyParameter(PluginCore& core, int32_t index, float value) {
  StagedParameter staged;
  prepareParameter(core, index, value, staged);
  publishParameter(core, staged);
}

float readParameter(const PluginCore& core, int32_t index, char* text) {
  if (!isParameterIndex(index)) return 0.0f;
  const Engine& engine = *core.engine;
  const ProgramRecord& program = *engine.currentProgram;
  float setting = 0.0f;
  switch (index) {
    case kParamWindow: setting = program.windowAmount; break;
    case kParamModulation: setting = program.modDepth; break;
    case kParamAttack: setting = program.attackScale; break;
    case kParamSustain: setting = program.sustainStretch; break;
    case kParamHighPass: setting = engine.highPass.frequency; break;
    case kParamLowPass: setting = engine.lowPass.frequency; break;
    default: break;
  }
  if (text != nullptr) formatSetting(setting, text);
  return valueFromSetting(index, setting);
}

}  // namespace corvane
