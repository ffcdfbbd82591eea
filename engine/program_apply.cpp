#include <algorithm>
#include <cstdlib>

#include "dsp/biquad.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/numeric.h"
#include "dsp/wavetable.h"
#include "engine/engine.h"

namespace corvane {

namespace {
constexpr float kSweepPerLfoStep = 0.1f;
constexpr float kPercent = 0.01f;
}  // namespace

void applyProgram(PluginCore& core, int32_t index) {
  if (index == core.currentProgramNumber) return;
  if (index >= kNumPrograms) return;  // no such record: nothing to select
  Engine& engine = *core.engine;
  if (index >= 0) engine.currentProgram = &engine.programs[index];
  const ProgramRecord& program = *engine.currentProgram;
  const float rate = engine.sampleRate;

  // Never write past the storage the sample-rate set-up made.
  const int32_t n = std::min(truncToInt32(rate * kTableLengthPerHz), engine.tableLength);
  buildCarrierTable(program.carrierComponents, program.windowAmount, engine.carrierTable, n);
  buildModulatorTable(program.modulatorComponent, engine.modulatorTable, n);

  engine.highPass.frequency = program.hpfFreq;
  engine.lowPass.frequency = program.lpfFreq;
  designBiquad(engine.highPass, rate);
  designBiquad(engine.lowPass, rate);
  engine.bandFilter.frequency = program.bandFreq;
  designBiquad(engine.bandFilter, rate);

  engine.ensemble.sweepRate = static_cast<float>(program.lfoRate) * kSweepPerLfoStep;
  engine.ensemble.depth = static_cast<float>(std::abs(int32_t{program.crossMix})) * kPercent;
  setupEnsemble(engine.ensemble, rate);

  setupLevelDelay(engine.levelDelayLine, rate, program.delayTime);
}

}  // namespace corvane
