#include "dsp/chain_kernels.h"

#include <cmath>
#include <cstring>
#include <iterator>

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

// True when every value is +0 (not -0, which would not stay silence); eight
// at a time, the bits of each pair as one word.
bool allPositiveZero(const float* values, int32_t n) {
  uint64_t any = 0;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t words[4];
    std::memcpy(words, values + i, sizeof words);
    any |= words[0] | words[1] | words[2] | words[3];
  }
  for (; i < n; ++i) any |= bitsOf(values[i]);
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

// advanceSweepPhase for a phase inside [0, 1) and a step inside (-1, 1):
// the sum lies in (-1, 2), above 1 one exact subtraction brings it back,
// below 0 one addition, which can round up to 1 only, and advanceSweepPhase
// then takes 1 - floor(1) = 0.
inline float stepSweepOnce(float phase, float step) {
  phase += step;
  if (phase >= 1.0f) {
    phase -= 1.0f;
  } else if (phase < 0.0f) {
    phase += 1.0f;
    if (phase >= 1.0f) phase = 0.0f;
  }
  return phase;
}

// advanceSweepPhase `steps` times from a phase inside [0, 1), noting the
// phase before each step when `phases` is given: one wrap at most for a step
// inside (-1, 1), the full function sample by sample for any other (not a
// number, a whole cycle or more).
float walkSweepPhase(float phase, float step, int32_t steps, float* phases) {
  if (step > -1.0f && step < 1.0f && phase >= 0.0f && phase < 1.0f) {
    for (int32_t i = 0; i < steps; ++i) {
      if (phases != nullptr) phases[i] = phase;
      phase = stepSweepOnce(phase, step);
    }
    return phase;
  }
  for (int32_t i = 0; i < steps; ++i) {
    if (phases != nullptr) phases[i] = phase;
    phase = advanceSweepPhase(phase, step);
  }
  return phase;
}

// The fast chain's loops and the steps of kChainSteps each one takes, in
// order. A step may span loops: the band filter's feed-forward half goes
// with the split, its recursion into the first serial loop, and so on. The
// first serial loop also walks the ensemble's sweep phase, which reads no
// sample.
struct FusedLoop {
  ChainStep steps[4];
  int count;
};
constexpr FusedLoop kFusedLoops[] = {
    {{ChainStep::split, ChainStep::bandFilter}, 2},        // splitAndBandFeed
    {{ChainStep::bandFilter, ChainStep::levelDelay}, 2},   // bandDelayAndWalk
    {{ChainStep::levelDelay}, 1},                          // delayReads
    {{ChainStep::ensemble}, 1},                            // sweep weights and ensembleReads
    {{ChainStep::crossMix, ChainStep::highPass}, 2},       // mixAndHighFeed
    {{ChainStep::highPass, ChainStep::lowPass}, 2},        // highAndLowPass
    {{ChainStep::waveshaper, ChainStep::outputGains}, 2},  // shapeAndPan
};

// Every step of kChainSteps, in its order, each in one loop or in loops
// that follow each other.
constexpr bool takesEveryStepInOrder() {
  size_t next = 0;
  for (const FusedLoop& loop : kFusedLoops) {
    for (int k = 0; k < loop.count; ++k) {
      if (next > 0 && loop.steps[k] == kChainSteps[next - 1]) continue;
      if (next == std::size(kChainSteps) || loop.steps[k] != kChainSteps[next]) return false;
      ++next;
    }
  }
  return next == std::size(kChainSteps);
}
static_assert(takesEveryStepInOrder(),
              "the fast chain's loops must take the steps of kChainSteps in their order");

// stepBiquad's output side: the flush of the output pair, then the
// recursion on the feed-forward part.
inline float recurse(float feed, float a1, float a2, float& y1, float& y2) {
  if (std::fabs(y1) < kFilterFloor && std::fabs(y2) < kFilterFloor) [[unlikely]] {
    y1 = y2 = 0.0f;
  }
  const float y = feed - a1 * y1 - a2 * y2;
  y2 = y1;
  y1 = y;
  return y;
}

// stepBiquad's feed-forward part of the samples the vectors left, from the
// flushed inputs in history; the filter's input history then moves on to
// the stretch's last two.
void finishFeed(BiquadRun& f, const float* history, float* feed, int32_t from, int32_t n) {
  for (int32_t i = from; i < n; ++i) {
    feed[i] = f.b0 * history[2 + i] + f.b1 * history[1 + i] + f.b2 * history[i];
  }
  f.x1 = history[n + 1];
  f.x2 = history[n];
}

// The split and the band filter's feed-forward half.
void splitAndBandFeed(float* out1, int32_t n, BiquadRun& band, ChainScratch& s,
                      const ChainVectors& vectors) {
  float* const h = s.bandHistory;
  h[0] = band.x2;
  h[1] = flushTiny(band.x1);
  const int32_t done = vectors.splitAndBandFeed(out1, h, s.bandFeed, n, band);
  for (int32_t i = done; i < n; ++i) {
    const float half = kChainSplitGain * out1[i];
    out1[i] = half;
    h[2 + i] = flushTiny(half);
  }
  finishFeed(band, h, s.bandFeed, done, n);
}

// The band filter's recursion, the level delay's writes and running sum (on
// the side path or the main one) and the sweep's walk (walkSweepPhase's
// one-wrap case), sample by sample: three chains of dependent steps side by
// side. What the delay's reads need is noted for delayReads.
template <bool kDelay, bool kDelayOnSide, bool kWalk>
void bandDelayAndWalk(float* out1, float* out2, int32_t n, BiquadRun& band, LevelDelay& line,
                      ChainScratch& s, float& phase, float step) {
  // Locals: the stores could alias what the references reach, which would
  // put a store and a load into every step of the recursions.
  const float a1 = band.a1;
  const float a2 = band.a2;
  float y1 = band.y1;
  float y2 = band.y2;
  float levelSum = line.levelSum;
  int32_t position = line.position;
  const int32_t length = line.lineLength;
  float walked = phase;
  float* const written = s.delayHistory + length;
  for (int32_t i = 0; i < n; ++i) {
    out2[i] = recurse(s.bandFeed[i], a1, a2, y1, y2);
    if constexpr (kDelay) {
      written[i] = writeLevelDelay(line, levelSum, position, (kDelayOnSide ? out2 : out1)[i]);
      s.levelSums[i] = levelSum;
      s.delayPositions[i] = position;
      if (++position == length) position = 0;
    }
    if constexpr (kWalk) {
      s.phases[i] = walked;
      walked = stepSweepOnce(walked, step);
    }
  }
  band.y1 = y1;
  band.y2 = y2;
  if constexpr (kDelay) {
    line.levelSum = levelSum;
    line.position = position;
  }
  phase = walked;
}

template <bool kDelay, bool kDelayOnSide>
void bandDelayAndWalkWith(bool walk, float* out1, float* out2, int32_t n, BiquadRun& band,
                          LevelDelay& line, ChainScratch& s, float& phase, float step) {
  if (walk) {
    bandDelayAndWalk<kDelay, kDelayOnSide, true>(out1, out2, n, band, line, s, phase, step);
  } else {
    bandDelayAndWalk<kDelay, kDelayOnSide, false>(out1, out2, n, band, line, s, phase, step);
  }
}

// The delay's reads into its path, from the history of the line: what it
// held before the stretch, from its position on, then every write.
void delayReads(LevelDelay& line, float* path, int32_t n, ChainScratch& s,
                const ChainVectors& vectors) {
  const DelayReads reads{&line, s.levelSums, s.delayPositions, s.delayHistory};
  const int32_t length = line.lineLength;
  for (int32_t i = vectors.delayReads(reads, n, path); i < n; ++i) {
    path[i] = readLevelDelay(line, s.levelSums[i], s.delayPositions[i], [&](int32_t q) {
      const int32_t back = s.delayPositions[i] - q;
      return s.delayHistory[length + i - (back < 0 ? back + length : back)];
    });
  }
}

// The ensemble over its path from the walked phases: the crossfade weights,
// the ring read back from a history that runs back in time as the ring does
// (the stretch from its last sample, then what the ring held, from its write
// position on), and the ring left as runEnsemble leaves it.
void ensembleOver(Ensemble& e, float* path, int32_t n, ChainScratch& s,
                  const ChainVectors& vectors) {
  // Whole groups of lanes: the sweep reads and writes only the scratch, and a
  // phase of 0 beyond the stretch keeps a short stretch's last samples off the
  // scalar cosine (kChainBlock is a whole number of groups).
  const int32_t padded = (n + kChainGroup - 1) / kChainGroup * kChainGroup;
  for (int32_t i = n; i < padded; ++i) s.phases[i] = 0.0f;
  vectors.sweep({s.phases, s.taps, s.nearAngles, s.farAngles, s.nearWeights, s.farWeights}, padded);
  const int32_t ring = e.ringLength;
  const int32_t writePos = e.writePos;
  float* const history = s.ensembleHistory;
  const int32_t first = n - 1;
  for (int32_t i = 0; i < n; ++i) history[first - i] = path[i];
  // The sample written d samples before the stretch sits at writePos + d.
  const auto older = static_cast<size_t>(ring - 1 - writePos);
  std::memcpy(history + n, e.buffer + writePos + 1, sizeof(float) * older);
  std::memcpy(history + n + older, e.buffer, sizeof(float) * static_cast<size_t>(writePos));
  const EnsembleReads reads{s.taps, e.taps, s.nearWeights, s.farWeights, history, first};
  for (int32_t i = vectors.ensembleReads(reads, n, path); i < n; ++i) {
    const int32_t tap = s.taps[i];
    const SweepPoint point{tap, 0.0f, 0.0f, tap + 1 <= kEnsembleTaps - 1};
    path[i] = ensembleOutputOf(e, point, s.nearWeights[i], s.farWeights[i],
                               [&](int32_t delay) { return history[first - i + delay]; });
  }
  // The ring keeps the last writes where runEnsemble puts them: after n
  // writes going down, its write position is n below, and the newest sits
  // just above that, the older ones above it.
  int32_t end = (writePos - n % ring) % ring;
  if (end < 0) end += ring;
  const int32_t kept = n < ring ? n : ring;
  const int32_t upToTop = ring - 1 - end < kept ? ring - 1 - end : kept;
  std::memcpy(e.buffer + end + 1, history, sizeof(float) * static_cast<size_t>(upToTop));
  std::memcpy(e.buffer, history + upToTop, sizeof(float) * static_cast<size_t>(kept - upToTop));
  e.writePos = end;
}

// The cross-mix and the high-pass's feed-forward half.
void mixAndHighFeed(const float* out1, const float* out2, float crossMix, int32_t n,
                    BiquadRun& high, ChainScratch& s, const ChainVectors& vectors) {
  float* const h = s.highHistory;
  h[0] = high.x2;
  h[1] = flushTiny(high.x1);
  const int32_t done = vectors.mixAndHighFeed(out1, out2, crossMix, h, s.highFeed, n, high);
  for (int32_t i = done; i < n; ++i) h[2 + i] = flushTiny(crossMix * out2[i] * kPercent + out1[i]);
  finishFeed(high, h, s.highFeed, done, n);
}

// The high-pass's recursion and the low-pass whole, sample by sample: two
// recursions side by side. The low-pass's x1 is flushed once: every x1 it
// stores is flushed already.
void highAndLowPass(float* out1, int32_t n, BiquadRun& high, BiquadRun& low,
                    const ChainScratch& s) {
  // Locals: the output stores could alias the filters' fields, which would
  // put a store and a load into every step of both recursions.
  const float ha1 = high.a1;
  const float ha2 = high.a2;
  float hy1 = high.y1;
  float hy2 = high.y2;
  const BiquadRun c = low;
  float x1 = flushTiny(low.x1);
  float x2 = low.x2;
  float y1 = low.y1;
  float y2 = low.y2;
  for (int32_t i = 0; i < n; ++i) {
    const float x = flushTiny(recurse(s.highFeed[i], ha1, ha2, hy1, hy2));
    out1[i] = recurse(c.b0 * x + c.b1 * x1 + c.b2 * x2, c.a1, c.a2, y1, y2);
    x2 = x1;
    x1 = x;
  }
  high.y1 = hy1;
  high.y2 = hy2;
  low.x1 = x1;
  low.x2 = x2;
  low.y1 = y1;
  low.y2 = y2;
}

// runEffectChain's steps for one stretch (n <= kChainBlock), in the loops
// of kFusedLoops.
void runFused(const ChainStages& stages, const ChainPlan& plan, const ChainRouting& routing,
              float* out1, float* out2, int32_t n, ChainScratch& scratch,
              const ChainVectors& vectors) {
  BiquadRun band = startBiquadRun(*stages.bandFilter);
  splitAndBandFeed(out1, n, band, scratch, vectors);

  Ensemble& e = *stages.ensemble;
  float phase = 0.0f;
  bool walk = false;
  if (plan.ensemble) {
    phase = advanceSweepPhase(e.phase, 0.0f);
    walk = e.phaseStep > -1.0f && e.phaseStep < 1.0f && phase >= 0.0f && phase < 1.0f;
    if (!walk) phase = walkSweepPhase(phase, e.phaseStep, n, scratch.phases);
  }
  LevelDelay& line = *stages.levelDelay;
  if (plan.delay) {
    // The line before the stretch, from its position on.
    const int32_t length = line.lineLength;
    const int32_t position = line.position;
    const auto tail = static_cast<size_t>(length - position);
    std::memcpy(scratch.delayHistory, line.buffer + position, sizeof(float) * tail);
    std::memcpy(scratch.delayHistory + tail, line.buffer,
                sizeof(float) * static_cast<size_t>(position));
  }
  if (!plan.delay) {
    bandDelayAndWalkWith<false, false>(walk, out1, out2, n, band, line, scratch, phase,
                                       e.phaseStep);
  } else if (plan.delayOnSide) {
    bandDelayAndWalkWith<true, true>(walk, out1, out2, n, band, line, scratch, phase, e.phaseStep);
  } else {
    bandDelayAndWalkWith<true, false>(walk, out1, out2, n, band, line, scratch, phase, e.phaseStep);
  }
  endBiquadRun(band, *stages.bandFilter);
  if (plan.delay) delayReads(line, plan.delayOnSide ? out2 : out1, n, scratch, vectors);
  if (plan.ensemble) {
    ensembleOver(e, plan.ensembleOnSide ? out2 : out1, n, scratch, vectors);
    e.phase = phase;
  }

  BiquadRun high = startBiquadRun(*stages.highPass);
  BiquadRun low = startBiquadRun(*stages.lowPass);
  mixAndHighFeed(out1, out2, plan.crossMix, n, high, scratch, vectors);
  highAndLowPass(out1, n, high, low, scratch);
  endBiquadRun(high, *stages.highPass);
  endBiquadRun(low, *stages.lowPass);

  const WaveshaperRun shape = plan.shaper ? startWaveshaperRun(*stages.shaper) : WaveshaperRun{};
  const WaveshaperRun* const shaper = plan.shaper ? &shape : nullptr;
  for (int32_t i = vectors.shapeAndPan(out1, out2, n, shaper, routing.firstOutputGain,
                                       routing.secondOutputGain);
       i < n; ++i) {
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
                 float* out1, float* out2, int32_t n, ChainScratch& scratch,
                 const ChainVectors& vectors) {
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
  runFused(stages, plan, routing, out1, out2, 1, scratch, vectors);
  const bool rest = sameHistory(band, *stages.bandFilter) && sameHistory(high, *stages.highPass) &&
                    sameHistory(low, *stages.lowPass) &&
                    (!plan.delay || (bitsOf(levelSum) == bitsOf(line.levelSum) &&
                                     bitsOf(line.buffer[position]) == 0)) &&
                    (!plan.ensemble || bitsOf(e.buffer[writePos]) == 0);
  if (!rest) {
    runFused(stages, plan, routing, out1 + 1, out2 + 1, n - 1, scratch, vectors);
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
                        float* out2, int32_t n, ChainScratch& scratch,
                        const ChainVectors& vectors) {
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
      stages.shaper == nullptr || stages.levelDelay->lineLength > kLongestDelayLine ||
      stages.ensemble->ringLength > kLongestEnsembleReach + 1) {
    runEffectChain(stages, routing, out1, out2, n);
    return;
  }
  for (int32_t done = 0; done < n; done += kChainBlock) {
    const int32_t length = n - done < kChainBlock ? n - done : kChainBlock;
    // The stages' switches are read afresh for each stretch, as the scalar
    // run functions do.
    const ChainPlan plan = planOf(stages, routing);
    if (!skipSilence(stages, plan, routing, out1 + done, out2 + done, length, scratch, vectors)) {
      runFused(stages, plan, routing, out1 + done, out2 + done, length, scratch, vectors);
    }
  }
}

}  // namespace corvane
