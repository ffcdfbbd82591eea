#include "engine/program_apply.h"

#include <algorithm>
#include <cstdlib>

#include "dsp/biquad.h"
#include "dsp/ensemble.h"
#include "dsp/level_delay.h"
#include "dsp/numeric.h"
#include "engine/engine.h"
#include "engine/wavetable_storage.h"

namespace corvane {

namespace {
constexpr float kSweepPerLfoStep = 0.1f;
}  // namespace

// Reads only what changes alone write (the record's table, filter and effect
// fields, the filters' types and q, the rate), never what the render moves,
// so it may run while the audio thread renders.
void prepareProgramFrom(Engine& engine, const ProgramRecord& record, StagedProgram& staged) {
  staged = StagedProgram{};
  staged.index = -1;
  const float rate = engine.sampleRate;

  // Never write past the storage the sample-rate set-up made.
  const int32_t n = std::min(truncToInt32(rate * kTableLengthPerHz), engine.tableLength);
  staged.carrierBuilt = buildSpareCarrier(engine, record, record.windowAmount, n);
  staged.modulatorBuilt = buildSpareModulator(engine, record, n);

  staged.highPass = designFor(engine.highPass.type, record.hpfFreq, engine.highPass.q, rate);
  staged.lowPass = designFor(engine.lowPass.type, record.lpfFreq, engine.lowPass.q, rate);
  staged.bandFilter = designFor(engine.bandFilter.type, record.bandFreq, engine.bandFilter.q, rate);

  staged.sweepRate = static_cast<float>(record.lfoRate) * kSweepPerLfoStep;
  staged.depth = static_cast<float>(std::abs(int32_t{record.crossMix})) * kPercent;
  staged.delayTime = record.delayTime;
}

bool prepareProgram(PluginCore& core, int32_t index, StagedProgram& staged) {
  if (index == core.currentProgramNumber) return false;
  if (index >= kNumPrograms) return false;  // no such record: nothing to select
  Engine& engine = *core.engine;
  const ProgramRecord& record = index >= 0 ? engine.programs[index] : *engine.currentProgram;
  prepareProgramFrom(engine, record, staged);
  staged.index = index;
  return true;
}

void publishProgram(PluginCore& core, const StagedProgram& staged) {
  Engine& engine = *core.engine;
  if (staged.index >= 0 && staged.index < kNumPrograms)
    engine.currentProgram = &engine.programs[staged.index];
  const float rate = engine.sampleRate;

  if (staged.carrierBuilt) swapInCarrier(engine);
  if (staged.modulatorBuilt) swapInModulator(engine);

  installDesign(engine.highPass, staged.highPass);
  installDesign(engine.lowPass, staged.lowPass);
  installDesign(engine.bandFilter, staged.bandFilter);

  engine.ensemble.sweepRate = staged.sweepRate;
  engine.ensemble.depth = staged.depth;
  setupEnsemble(engine.ensemble, rate);

  setupLevelDelay(engine.levelDelayLine, rate, staged.delayTime);
}

void applyProgram(PluginCore& core, int32_t index) {
  StagedProgram staged;
  if (prepareProgram(core, index, staged)) publishProgram(core, staged);
}

}  // namespace corvane
