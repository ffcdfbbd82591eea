// renderBlock at 44.1 kHz in full 1024-sample stretches: idle, and with all
// eight voices holding notes of "Alto Sax". The counter per_sample is the
// figure to compare.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/engine.h"

namespace corvane {
namespace {

struct BenchCore {
  PluginCore core;
  std::vector<float> left = std::vector<float>(kBlockLimit);
  std::vector<float> right = std::vector<float>(kBlockLimit);
  BenchCore() {
    std::memset(&core, 0, sizeof core);
    core.capabilities = kCapabilityEvents | kCapabilityMidiEvents;
    core.sampleRate = 44100.0f;
    core.inverseSampleRate = 1.0f / 44100.0f;
    core.blockSize = kBlockLimit;
    for (MidiChannelState& channel : core.midiChannels) resetMidiChannel(channel);
    if (!constructPluginCore(core, false, nullptr)) std::abort();
    setupSampleRate(core, 44100.0f);
  }
  ~BenchCore() { teardownPluginCore(core); }
  void render() {
    float* outputs[2] = {left.data(), right.data()};
    renderBlock(core, outputs, kBlockLimit);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
};

// Seconds per rendered sample, shown with an SI prefix (n = nanoseconds).
void reportPerSample(benchmark::State& state) {
  state.counters["per_sample"] = benchmark::Counter(
      kBlockLimit, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RenderBlockIdle(benchmark::State& state) {
  BenchCore bench;
  for (auto _ : state) bench.render();
  reportPerSample(state);
}
BENCHMARK(BM_RenderBlockIdle);

void BM_RenderBlockEightVoices(benchmark::State& state) {
  BenchCore bench;
  const int16_t notes[kNumVoices] = {48, 52, 55, 60, 64, 67, 71, 74};
  for (int16_t note : notes) processMidi(bench.core, 0x90, note, 100);
  for (auto _ : state) bench.render();
  int sounding = 0;
  for (const Voice& voice : bench.core.engine->voices) sounding += voice.state == kVoiceHeld;
  if (sounding != kNumVoices) state.SkipWithError("not all eight voices were sounding");
  reportPerSample(state);
}
BENCHMARK(BM_RenderBlockEightVoices);

}  // namespace
}  // namespace corvane
