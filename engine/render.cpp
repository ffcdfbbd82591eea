/*
 * Renders the voices into the first output with the engine's chosen kernels, then runs the effect
 * chain over both outputs, routed by the current program and the first MIDI channel's output
 * gains.
 */
#include "engine/render.h"

#include "dsp/effect_chain.h"
#include "engine/engine.h"
#include "engine/sound_kernels.h"

namespace corvane {

int32_t renderBlock(PluginCore& core, float** outputs, int32_t n) {
  if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) return 0;
  Engine& engine = *core.engine;
  float* out1 = outputs[0];
  float* out2 = outputs[1];
  // The scalar row passes every processor test, so this fallback cannot be null.
  const SoundKernels& kernels =
      engine.kernels != nullptr ? *engine.kernels : *kernelsOf(KernelKind::scalar);
  // Skipped for an empty block, though the chain is still called with that n.
  if (n > 0) kernels.renderVoices(engine, out1, n);

  const ProgramRecord& program = *engine.currentProgram;
  const MidiChannelState& first = core.midiChannels[0];
  const ChainRouting routing{program.crossMix, program.delayTime, program.lfoDepth,
                             first.firstOutputGain, first.secondOutputGain};
  const ChainStages stages{&engine.bandFilter, &engine.levelDelayLine, &engine.ensemble,
                           &engine.highPass,   &engine.lowPass,        &engine.shaper};
  kernels.runChain(engine, stages, routing, out1, out2, n);
  return 0;
}

}  // namespace corvane
