#include "dsp/parameters.h"

#include <cstdint>

#include "dsp/biquad.h"
#include "dsp/wavetable.h"
#include "engine/engine.h"

namespace corvane {

void applyParameter(PluginCore& core, int32_t index, float value) {
  if (!isParameterIndex(index)) return;
  Engine& engine = *core.engine;
  ProgramRecord& program = *engine.currentProgram;
  const int32_t setting = settingFromValue(index, value);
  switch (index) {
    case kParamWindow:
      program.windowAmount = static_cast<int8_t>(setting);
      buildCarrierTable(program.carrierComponents, program.windowAmount, engine.carrierTable,
                        engine.tableLength);
      break;
    case kParamModulation:
      program.modDepth = static_cast<int8_t>(setting);
      break;
    case kParamAttack:
      program.attackScale = static_cast<int8_t>(setting);
      break;
    case kParamSustain:
      program.sustainStretch = static_cast<int8_t>(setting);
      break;
    case kParamHighPass:
      engine.highPass.frequency = static_cast<float>(setting);
      designBiquad(engine.highPass, core.sampleRate);
      break;
    case kParamLowPass:
      engine.lowPass.frequency = static_cast<float>(setting);
      designBiquad(engine.lowPass, core.sampleRate);
      break;
    default:
      break;
  }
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
