// The instrument as a host drives it: "Alto Sax" held through processReplacing
// with every kernel this processor runs, by voices (1, 2, 4, 8 at 256-frame
// blocks and 44.1 kHz), by block length (16, 64, 256, 1024 frames, eight
// voices) and by rate (44.1, 96, 192 kHz, eight voices, 256 frames), and the
// fixed cost of a call (one-frame blocks, idle and with eight voices). The
// counter per_sample is the figure to compare; kernels, voices, blocks and
// rates compare within one run of this program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/sound_kernels.h"
#include "shell/quv_vst.h"
#include "tests/support/vst_events.h"

namespace corvane {
namespace {

constexpr int kChord[] = {48, 52, 55, 60, 64, 67, 71, 74};
constexpr double kSettleSeconds = 1.0;  // past the attacks: the sound that lasts

intptr_t answer2400(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A plug-in at a rate with `voices` notes of the chord held for a second.
struct HeldPlugin {
  quvVst plugin{&answer2400};
  std::vector<float> left;
  std::vector<float> right;
  float* outputs[2];
  int32_t block;

  HeldPlugin(const SoundKernels& kernels, int voices, int32_t frames, float rate)
      : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)), block(frames) {
    outputs[0] = left.data();
    outputs[1] = right.data();
    plugin.setSampleRate(rate);
    plugin.setBlockSize(frames);
    plugin.resume();
    plugin.core.engine->kernels = &kernels;
    testing::EventList notes;
    for (int k = 0; k < voices; ++k) notes.midi(0, 0x90, kChord[k], 100);
    plugin.processEvents(notes.get());
    const auto settle = static_cast<int64_t>(kSettleSeconds * rate) / frames;
    for (int64_t k = 0; k < settle; ++k) render();
  }
  void render() {
    plugin.processReplacing(nullptr, outputs, block);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  int sounding() const {
    int n = 0;
    for (const Voice& voice : plugin.core.engine->voices) n += voice.state != kVoiceIdle;
    return n;
  }
};

const SoundKernels& kernelOf(benchmark::State& state) {
  const SoundKernels* kernels = kernelAt(static_cast<int>(state.range(0)));
  if (kernels == nullptr) std::abort();
  return *kernels;
}

// args: kernel, voices, block, rate
void BM_Plugin(benchmark::State& state) {
  const SoundKernels& kernels = kernelOf(state);
  const auto voices = static_cast<int>(state.range(1));
  const auto block = static_cast<int32_t>(state.range(2));
  const auto rate = static_cast<float>(state.range(3));
  auto held = std::make_unique<HeldPlugin>(kernels, voices, block, rate);
  for (auto _ : state) held->render();
  if (held->sounding() != voices) state.SkipWithError("not every voice was sounding");
  state.SetLabel(std::string(kernels.name) + " " + std::to_string(voices) + " voices " +
                 std::to_string(block) + " frames " + std::to_string(state.range(3)) + " Hz");
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(block), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The cost of a call beside its frames: one-frame blocks, args kernel, voices.
void BM_PluginCall(benchmark::State& state) {
  const SoundKernels& kernels = kernelOf(state);
  const auto voices = static_cast<int>(state.range(1));
  auto held = std::make_unique<HeldPlugin>(kernels, voices, 1, 44100.0f);
  for (auto _ : state) held->render();
  state.SetLabel(std::string(kernels.name) + " " + std::to_string(voices) + " voices");
  state.counters["per_call"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Add>
void eachKernel(benchmark::internal::Benchmark* b, Add add) {
  for (int k = 0; k < kKernelCount; ++k) {
    if (kernelAt(k) != nullptr) add(b, k);
  }
}

void byVoices(benchmark::internal::Benchmark* b) {
  eachKernel(b, [](auto* bench, int k) {
    for (int voices : {1, 2, 4, 8}) bench->Args({k, voices, 256, 44100});
  });
}
void byBlock(benchmark::internal::Benchmark* b) {
  eachKernel(b, [](auto* bench, int k) {
    for (int block : {16, 64, 256, 1024}) bench->Args({k, 8, block, 44100});
  });
}
void byRate(benchmark::internal::Benchmark* b) {
  eachKernel(b, [](auto* bench, int k) {
    for (int rate : {44100, 96000, 192000}) bench->Args({k, 8, 256, rate});
  });
}
void byCall(benchmark::internal::Benchmark* b) {
  eachKernel(b, [](auto* bench, int k) {
    for (int voices : {0, 8}) bench->Args({k, voices});
  });
}

BENCHMARK(BM_Plugin)->Name("BM_PluginVoices")->Apply(byVoices);
BENCHMARK(BM_Plugin)->Name("BM_PluginBlock")->Apply(byBlock);
BENCHMARK(BM_Plugin)->Name("BM_PluginRate")->Apply(byRate);
BENCHMARK(BM_PluginCall)->Apply(byCall);

}  // namespace
}  // namespace corvane
