// Per-sample cost of each signal block and of the whole chain, including a
// tail that decays through the range where denormals would appear.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/biquad.h"
#include "dsp/effect_chain.h"
#include "dsp/ensemble.h"
#include "dsp/fast_cosine.h"
#include "dsp/level_delay.h"
#include "dsp/processor_features.h"
#include "dsp/waveshaper.h"
#include "tests/dsp/chain_fixture.h"

namespace corvane {
namespace {

constexpr float kRate = 44100.0f;
constexpr int32_t kStretch = 1024;

// Both partials start at phase zero and advance by a fixed angle per sample: 0.0713 rad is about
// 500 Hz at kRate, 0.29 rad about 2035 Hz. Their sum stays within 1.4 times the amplitude, so
// tone(0.5f) is bounded by 0.7.
std::vector<float> tone(float amplitude) {
  std::vector<float> v(kStretch);
  for (int32_t i = 0; i < kStretch; ++i) {
    v[i] = amplitude * (std::sin(0.0713f * static_cast<float>(i)) +
                        0.4f * std::sin(0.29f * static_cast<float>(i)));
  }
  return v;
}

// Magnitudes falling from 1e-20 to 1e-36 over one stretch, the range where an
// unflushed filter's state would soon turn subnormal. The input itself stays
// normal, so what is measured is the chain's own handling.
std::vector<float> decayingTail() {
  std::vector<float> v = tone(1e-20f);
  // The exponent is computed in float and falls evenly from 0 towards -16; at i = 512 it is -8,
  // which scales the 1e-20 tone to about 1e-28.
  for (int32_t i = 0; i < kStretch; ++i)
    v[i] *= std::pow(10.0f, -16.0f * static_cast<float>(i) / kStretch);
  return v;
}

void perSample(benchmark::State& state) {
  // The rate flag multiplies 1024 by the iterations and divides by the time; the inversion makes
  // that seconds per sample. 1000 iterations of 2 µs each give 512 million samples per second,
  // shown as about 1.95 ns.
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(kStretch),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Biquad(benchmark::State& state) {
  Biquad f;
  initBiquad(f, kLowPass, 8000.0f, 0.9f);
  designBiquad(f, kRate);
  const std::vector<float> in = tone(0.5f);
  std::vector<float> s(kStretch);
  for (auto _ : state) {
    // The filter works in place, so each pass needs the input again or it would filter its own
    // output. The copy is timed too, but allocates nothing because the sizes match. The filter's
    // state carries over between passes.
    s = in;
    runBiquad(f, s.data(), kStretch);
    benchmark::DoNotOptimize(s.data());
  }
  perSample(state);
}
BENCHMARK(BM_Biquad);

void BM_Waveshaper(benchmark::State& state) {
  Waveshaper shaper;
  initWaveshaper(shaper);
  buildWaveshaper(shaper);
  // Bounded by 5.6 instead of the 0.7 used for the other blocks, so the shaper is timed on samples
  // well beyond ±1.
  const std::vector<float> in = tone(4.0f);
  std::vector<float> s(kStretch);
  for (auto _ : state) {
    s = in;
    runWaveshaper(shaper, s.data(), kStretch);
    benchmark::DoNotOptimize(s.data());
  }
  perSample(state);
  freeWaveshaper(shaper);
}
BENCHMARK(BM_Waveshaper);

void BM_Ensemble(benchmark::State& state) {
  Ensemble e;
  initEnsemble(e);
  // Written after initEnsemble, so that the initialisation cannot overwrite it.
  e.depth = 1.0f;
  sizeEnsemble(e, kRate);
  setupEnsemble(e, kRate);
  const std::vector<float> in = tone(0.5f);
  std::vector<float> s(kStretch);
  for (auto _ : state) {
    s = in;
    runEnsemble(e, s.data(), kStretch);
    benchmark::DoNotOptimize(s.data());
  }
  perSample(state);
  freeEnsemble(e);
}
BENCHMARK(BM_Ensemble);

void BM_LevelDelay(benchmark::State& state) {
  LevelDelay line;
  initLevelDelay(line);
  sizeLevelDelay(line, kRate);
  setupLevelDelay(line, kRate, 120);
  const std::vector<float> in = tone(0.5f);
  std::vector<float> s(kStretch);
  for (auto _ : state) {
    s = in;
    runLevelDelay(line, s.data(), kStretch);
    benchmark::DoNotOptimize(s.data());
  }
  perSample(state);
  freeLevelDelay(line);
}
BENCHMARK(BM_LevelDelay);

void runChain(benchmark::State& state, const std::vector<float>& in) {
  // The chain as "T.Sax" sets it up: both effects on the side path.
  testing::Chain c;
  const ChainStages stages = c.stages();
  std::vector<float> a(kStretch), b(kStretch);
  for (auto _ : state) {
    // Only the first buffer is refilled; the second keeps what the previous pass left in it. The
    // chain's state also persists, so the decaying input jumps from its quietest samples back to
    // 1e-20 at every repeat.
    a = in;
    runEffectChain(stages, c.routing, a.data(), b.data(), kStretch);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  perSample(state);
}

void BM_ChainTone(benchmark::State& state) { runChain(state, tone(0.5f)); }
void BM_ChainDecayingTail(benchmark::State& state) { runChain(state, decayingTail()); }
// The reference for the decaying tail: a tail much dearer than silence points to subnormal
// arithmetic.
void BM_ChainSilence(benchmark::State& state) {
  runChain(state, std::vector<float>(kStretch, 0.0f));
}
BENCHMARK(BM_ChainTone);
BENCHMARK(BM_ChainDecayingTail);
BENCHMARK(BM_ChainSilence);

// The ensemble's cosines in SIMD: argument 0 SSE2, 1 AVX2, 2 AVX-512.
void BM_CosineBlock(benchmark::State& state) {
  std::vector<float> x(1024), y(1024);
  // Covers 0 up to just below pi; the last value is about 3.1385.
  for (int i = 0; i < 1024; ++i) x[i] = 3.14159265f * static_cast<float>(i) / 1024.0f;
  // The order must match the arguments cosineKinds registers. Taking these addresses runs no AVX
  // code, so the table can be built on any x86 processor.
  const CosineBlock kinds[] = {cosineBlockSse2, cosineBlockAvx2, cosineBlockAvx512};
  const CosineBlock f = kinds[state.range(0)];
  for (auto _ : state) {
    f(x.data(), y.data(), 1024);
    benchmark::DoNotOptimize(y.data());
  }
  state.counters["per_value"] = benchmark::Counter(
      1024, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Registers only the kinds this processor can execute, since calling another would stop the
// program with an illegal instruction.
void cosineKinds(benchmark::internal::Benchmark* b) {
  b->Arg(0);
  if (processorRunsAvx2()) b->Arg(1);
  if (processorRunsAvx512()) b->Arg(2);
}
BENCHMARK(BM_CosineBlock)->Apply(cosineKinds);

}  // namespace
}  // namespace corvane
