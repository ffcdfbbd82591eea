#include "dsp/chain_kernels.h"

#include <cstring>

#include "dsp/biquad.h"
#include "dsp/level_delay.h"
#include "dsp/waveshaper.h"

namespace corvane {

namespace {

// Which stages act, as each run function decides for itself.
struct ChainPlan {
  bool delay;
  bool delayOnSide;
  bool ensemble;
  bool ensembleOnSide;
  bool shaper;
  float crossMix;
};

ChainPlan planOf(const ChainStages& stages, const ChainRouting& routing) {
  return {levelDelayRuns(*stages.levelDelay), routing.delayTime > 0,
          ensembleRuns(*stages.ensemble),     routing.lfoDepth > 0,
          waveshaperBuilt(*stages.shaper),    static_cast<float>(routing.crossMix)};
}

uint32_t bitsOf(float x) {
  uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// True when every value is +0 (not -0, which would not stay silence); two
// at a time, the bits of each pair as one word.
bool allPositiveZero(const float* values, int32_t n) {
  uint64_t any = 0;
  int32_t i = 0;
  for (; i + 2 <= n; i += 2) {
    uint64_t pair;
    std::memcpy(&pair, values + i, sizeof pair);
    any |= pair;
  }
  if (i < n) any |= bitsOf(values[i]);
  return any == 0;
}

// values[1 .. n) = values[0].
void repeatFirst(float* values, int32_t n) {
  if (bitsOf(values[0]) == 0) {
    std::memset(values + 1, 0, sizeof(float) * static_cast<size_t>(n - 1));
    return;
  }
  for (int32_t i = 1; i < n; ++i) values[i] = values[0];
}

// advanceSweepPhase `steps` times from a phase inside [0, 1), noting the
// phase before each step when `phases` is given. With a step inside (-1, 1)
// the sum lies in (-1, 2): above 1 one exact subtraction brings it back, below
// 0 one addition, which can round up to 1 only, and advanceSweepPhase then
// takes 1 - floor(1) = 0. Any other step (not a number, a whole cycle or
// more) takes the full function sample by sample.
float walkSweepPhase(float phase, float step, int32_t steps, float* phases) {
  if (step > -1.0f && step < 1.0f && phase >= 0.0f && phase < 1.0f) {
    for (int32_t i = 0; i < steps; ++i) {
      if (phases != nullptr) phases[i] = phase;
      phase += step;
      if (phase >= 1.0f) {
        phase -= 1.0f;
      } else if (phase < 0.0f) {
        phase += 1.0f;
        if (phase >= 1.0f) phase = 0.0f;
      }
    }
    return phase;
  }
  for (int32_t i = 0; i < steps; ++i) {
    if (phases != nullptr) phases[i] = phase;
    phase = advanceSweepPhase(phase, step);
  }
  return phase;
}

// The sweep of the stretch, as runEnsemble walks it: the tap and both
// crossfade weights of every sample, and the phase after the stretch.
float prepareSweep(const Ensemble& e, int32_t n, ChainScratch& s, SweepBlock sweep) {
  const float end = walkSweepPhase(advanceSweepPhase(e.phase, 0.0f), e.phaseStep, n, s.phases);
  sweep({s.phases, s.taps, s.nearAngles, s.farAngles, s.nearWeights, s.farWeights}, n);
  return end;
}

// runEffectChain's stages in its order, fused where the processor gains: a
// loop that carries a sample through every stage holds more dependent work
// than the processor can overlap, so the stages run in a few short loops
// (n <= kChainBlock).
void runFused(const ChainStages& stages, const ChainPlan& plan, const ChainRouting& routing,
              float* out1, float* out2, int32_t n, ChainScratch& scratch, SweepBlock sweep) {
  Ensemble& e = *stages.ensemble;
  const float sweepEnd = plan.ensemble ? prepareSweep(e, n, scratch, sweep) : 0.0f;

  BiquadRun band = startBiquadRun(*stages.bandFilter);
  for (int32_t i = 0; i < n; ++i) {
    const float v = out1[i];
    out1[i] = kChainSplitGain * v;
    out2[i] = stepBiquad(band, kChainSplitGain * v);
  }
  endBiquadRun(band, *stages.bandFilter);

  if (plan.delay) runLevelDelay(*stages.levelDelay, plan.delayOnSide ? out2 : out1, n);

  if (plan.ensemble) {
    float* const x = plan.ensembleOnSide ? out2 : out1;
    int32_t writePos = e.writePos;
    for (int32_t i = 0; i < n; ++i) {
      e.buffer[writePos] = x[i];
      const int32_t tap = scratch.taps[i];
      const SweepPoint point{tap, 0.0f, 0.0f, tap + 1 <= kEnsembleTaps - 1};
      x[i] = ensembleOutput(e, writePos, point, scratch.nearWeights[i], scratch.farWeights[i]);
      if (--writePos < 0) writePos = e.ringLength - 1;
    }
    e.writePos = writePos;
    e.phase = sweepEnd;
  }

  BiquadRun high = startBiquadRun(*stages.highPass);
  BiquadRun low = startBiquadRun(*stages.lowPass);
  for (int32_t i = 0; i < n; ++i) {
    const float mixed = plan.crossMix * out2[i] * kPercent + out1[i];
    out1[i] = stepBiquad(low, stepBiquad(high, mixed));
  }
  endBiquadRun(high, *stages.highPass);
  endBiquadRun(low, *stages.lowPass);

  const WaveshaperRun shape = plan.shaper ? startWaveshaperRun(*stages.shaper) : WaveshaperRun{};
  for (int32_t i = 0; i < n; ++i) {
    const float main = plan.shaper ? shapeSample(shape, out1[i]) : out1[i];
    out2[i] = routing.secondOutputGain * main;
    out1[i] = routing.firstOutputGain * main;
  }
}

bool sameHistory(const Biquad& a, const Biquad& b) {
  const float ha[] = {a.x1, a.x2, a.y1, a.y2};
  const float hb[] = {b.x1, b.x2, b.y1, b.y2};
  return std::memcmp(ha, hb, sizeof ha) == 0;
}

// Silence in, and both rings silent: one sample through the real code shows
// what the stretch gives and whether the chain comes back to the same rest
// (same filter histories and running sum, +0 written into each ring). If it
// does, every later sample of the stretch is that same sample, since nothing
// else the output depends on moves: with silent rings the read positions do
// not matter. What moves is moved exactly: the delay position, the
// ensemble's write position, and its phase, a walk of float additions.
bool skipSilence(const ChainStages& stages, const ChainPlan& plan, const ChainRouting& routing,
                 float* out1, float* out2, int32_t n, ChainScratch& scratch, SweepBlock sweep) {
  LevelDelay& line = *stages.levelDelay;
  Ensemble& e = *stages.ensemble;
  if (n < 2 || !allPositiveZero(out1, n)) return false;
  if (plan.delay && !allPositiveZero(line.buffer, line.lineLength)) return false;
  if (plan.ensemble && !allPositiveZero(e.buffer, e.ringLength)) return false;

  const Biquad band = *stages.bandFilter;
  const Biquad high = *stages.highPass;
  const Biquad low = *stages.lowPass;
  const float levelSum = line.levelSum;
  const int32_t position = line.position;
  const int32_t writePos = e.writePos;
  runFused(stages, plan, routing, out1, out2, 1, scratch, sweep);
  const bool rest = sameHistory(band, *stages.bandFilter) && sameHistory(high, *stages.highPass) &&
                    sameHistory(low, *stages.lowPass) &&
                    (!plan.delay || (bitsOf(levelSum) == bitsOf(line.levelSum) &&
                                     bitsOf(line.buffer[position]) == 0)) &&
                    (!plan.ensemble || bitsOf(e.buffer[writePos]) == 0);
  if (!rest) {
    runFused(stages, plan, routing, out1 + 1, out2 + 1, n - 1, scratch, sweep);
    return true;
  }
  repeatFirst(out1, n);
  repeatFirst(out2, n);
  const int32_t more = n - 1;
  if (plan.delay) line.position = (line.position + more) % line.lineLength;
  if (plan.ensemble) {
    e.writePos -= more % e.ringLength;
    if (e.writePos < 0) e.writePos += e.ringLength;
    e.phase = walkSweepPhase(e.phase, e.phaseStep, more, nullptr);
  }
  return true;
}

}  // namespace

void runEffectChainFast(const ChainStages& stages, const ChainRouting& routing, float* out1,
                        float* out2, int32_t n, ChainScratch& scratch, SweepBlock sweep) {
  if (n <= 0 || out1 == nullptr || out2 == nullptr) return;
  // Outputs that overlap (a host may hand the same buffer twice) make each
  // stage's pass see the previous stage's writes to the other channel, which
  // only the stage-by-stage order reproduces.
  const auto first = reinterpret_cast<uintptr_t>(out1);
  const auto second = reinterpret_cast<uintptr_t>(out2);
  const uintptr_t bytes = static_cast<uintptr_t>(n) * sizeof(float);
  const bool overlap = first < second + bytes && second < first + bytes;
  if (overlap || stages.bandFilter == nullptr || stages.levelDelay == nullptr ||
      stages.ensemble == nullptr || stages.highPass == nullptr || stages.lowPass == nullptr ||
      stages.shaper == nullptr) {
    runEffectChain(stages, routing, out1, out2, n);
    return;
  }
  for (int32_t done = 0; done < n; done += kChainBlock) {
    const int32_t length = n - done < kChainBlock ? n - done : kChainBlock;
    // The stages' switches are read afresh for each stretch, as the scalar
    // run functions do.
    const ChainPlan plan = planOf(stages, routing);
    if (!skipSilence(stages, plan, routing, out1 + done, out2 + done, length, scratch, sweep)) {
      runFused(stages, plan, routing, out1 + done, out2 + done, length, scratch, sweep);
    }
  }
}

}  // namespace corvane
