// renderBlock at 44.1 kHz in full 1024-sample stretches, "Alto Sax", once per
// kernel this processor runs (scalar first): idle, eight held voices, the
// first half second after eight note-ons, a release, the voices alone (one,
// two, four and eight held) and the chain alone (on the mix of eight held
// voices). The counter per_sample is the figure to compare;
// the kernels' ratios come from one run of this program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core_construction.h"
#include "engine/engine.h"
#include "engine/midi.h"
#include "engine/render.h"
#include "engine/sample_rate_setup.h"
#include "engine/sound_kernels.h"
#include "engine/voice_render.h"

namespace corvane {
namespace {

constexpr int16_t kChord[kNumVoices] = {48, 52, 55, 60, 64, 67, 71, 74};
constexpr int32_t kHalfSecondBlocks = 22;  // 22 x 1024 samples at 44.1 kHz
constexpr int32_t kReleaseBlocks = 5;      // past the 80 ms release, into the silence after it

struct BenchCore {
  PluginCore core;
  std::vector<float> left = std::vector<float>(kBlockLimit);
  std::vector<float> right = std::vector<float>(kBlockLimit);
  explicit BenchCore(const SoundKernels& kernels) {
    std::memset(&core, 0, sizeof core);
    core.capabilities = kCapabilityEvents | kCapabilityMidiEvents;
    core.sampleRate = 44100.0f;
    core.inverseSampleRate = 1.0f / 44100.0f;
    core.blockSize = kBlockLimit;
    for (MidiChannelState& channel : core.midiChannels) resetMidiChannel(channel);
    if (!constructPluginCore(core, false, nullptr)) std::abort();
    setupSampleRate(core, 44100.0f);
    core.engine->kernels = &kernels;
  }
  ~BenchCore() { teardownPluginCore(core); }
  BenchCore(const BenchCore&) = delete;
  BenchCore& operator=(const BenchCore&) = delete;
  void render() {
    float* outputs[2] = {left.data(), right.data()};
    renderBlock(core, outputs, kBlockLimit);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  void chord(int notes = kNumVoices) {
    for (int k = 0; k < notes; ++k) processMidi(core, 0x90, kChord[k], 100);
  }
  void release() {
    for (int16_t note : kChord) processMidi(core, 0x80, note, 0);
  }
  int sounding() const {
    int n = 0;
    for (const Voice& voice : core.engine->voices) n += voice.state != kVoiceIdle;
    return n;
  }
};

// Seconds per rendered sample, shown with an SI prefix (n = nanoseconds).
void reportPerSample(benchmark::State& state, int32_t blocksPerIteration) {
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(kBlockLimit) * blocksPerIteration,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const SoundKernels& kernelsArgument(benchmark::State& state) {
  const SoundKernels* kernels = kernelAt(static_cast<int>(state.range(0)));
  if (kernels == nullptr) std::abort();
  state.SetLabel(kernels->name);
  return *kernels;
}

void BM_RenderBlockIdle(benchmark::State& state) {
  BenchCore bench(kernelsArgument(state));
  for (auto _ : state) bench.render();
  reportPerSample(state, 1);
}

void BM_RenderBlockEightVoices(benchmark::State& state) {
  BenchCore bench(kernelsArgument(state));
  bench.chord();
  // Past the attacks and the first decay: the held sound that lasts.
  for (int k = 0; k < 40; ++k) bench.render();
  for (auto _ : state) bench.render();
  if (bench.sounding() != kNumVoices) state.SkipWithError("not all eight voices were sounding");
  reportPerSample(state, 1);
}

// Times `blocks` renders of a fresh engine after `prepare` (not timed).
template <typename Prepare>
void timeFreshRenders(benchmark::State& state, int32_t blocks, Prepare prepare) {
  const SoundKernels& kernels = kernelsArgument(state);
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchCore>(kernels);
    prepare(*bench);
    state.ResumeTiming();
    for (int32_t k = 0; k < blocks; ++k) bench->render();
  }
  reportPerSample(state, blocks);
}

void BM_RenderBlockAfterNoteOns(benchmark::State& state) {
  timeFreshRenders(state, kHalfSecondBlocks, [](BenchCore& bench) { bench.chord(); });
}

void BM_RenderBlockRelease(benchmark::State& state) {
  timeFreshRenders(state, kReleaseBlocks, [](BenchCore& bench) {
    bench.chord();
    for (int k = 0; k < 10; ++k) bench.render();
    bench.release();
  });
}

// args: kernel, held voices
void BM_VoicesHeld(benchmark::State& state) {
  const SoundKernels& kernels = kernelsArgument(state);
  BenchCore bench(kernels);
  bench.chord(static_cast<int>(state.range(1)));
  for (int k = 0; k < 40; ++k) bench.render();
  for (auto _ : state) {
    kernels.renderVoices(*bench.core.engine, bench.left.data(), kBlockLimit);
    benchmark::DoNotOptimize(bench.left.data());
    benchmark::ClobberMemory();
  }
  reportPerSample(state, 1);
}

void BM_ChainEightHeld(benchmark::State& state) {
  const SoundKernels& kernels = kernelsArgument(state);
  BenchCore bench(kernels);
  bench.chord();
  for (int k = 0; k < 40; ++k) bench.render();
  std::vector<float> mix(kBlockLimit);
  renderVoices(*bench.core.engine, mix.data(), kBlockLimit);
  Engine& engine = *bench.core.engine;
  const ProgramRecord& program = *engine.currentProgram;
  const ChainRouting routing{program.crossMix, program.delayTime, program.lfoDepth, 1.0f, 1.0f};
  const ChainStages stages{&engine.bandFilter, &engine.levelDelayLine, &engine.ensemble,
                           &engine.highPass,   &engine.lowPass,        &engine.shaper};
  for (auto _ : state) {
    std::memcpy(bench.left.data(), mix.data(), sizeof(float) * kBlockLimit);
    kernels.runChain(engine, stages, routing, bench.left.data(), bench.right.data(), kBlockLimit);
    benchmark::DoNotOptimize(bench.left.data());
    benchmark::ClobberMemory();
  }
  reportPerSample(state, 1);
}

void kernelKinds(benchmark::internal::Benchmark* b) {
  for (int k = 0; k < kKernelCount; ++k) {
    if (kernelAt(k) != nullptr) b->Arg(k);
  }
}

BENCHMARK(BM_RenderBlockEightVoices)->Apply(kernelKinds);
BENCHMARK(BM_RenderBlockAfterNoteOns)->Apply(kernelKinds);
BENCHMARK(BM_RenderBlockRelease)->Apply(kernelKinds);
BENCHMARK(BM_RenderBlockIdle)->Apply(kernelKinds);
BENCHMARK(BM_VoicesHeld)->Apply([](benchmark::internal::Benchmark* b) {
  for (int k = 0; k < kKernelCount; ++k) {
    if (kernelAt(k) == nullptr) continue;
    for (int voices : {1, 2, 4, 8}) b->Args({k, voices});
  }
});
BENCHMARK(BM_ChainEightHeld)->Apply(kernelKinds);

}  // namespace
}  // namespace corvane
