#include "engine/sound_kernels.h"

#include <cstdlib>
#include <cstring>

#include "dsp/chain_kernels.h"
#include "dsp/fast_cosine.h"
#include "dsp/processor_features.h"
#include "engine/engine.h"
#include "engine/voice_kernels.h"
#include "engine/voice_render.h"

namespace corvane {

namespace {

void scalarChain(Engine&, const ChainStages& stages, const ChainRouting& routing, float* out1,
                 float* out2, int32_t n) {
  runEffectChain(stages, routing, out1, out2, n);
}

void sse2Chain(Engine& engine, const ChainStages& stages, const ChainRouting& routing, float* out1,
               float* out2, int32_t n) {
  runEffectChainFast(stages, routing, out1, out2, n, engine.chainScratch, sweepBlockSse2);
}

void avx2Chain(Engine& engine, const ChainStages& stages, const ChainRouting& routing, float* out1,
               float* out2, int32_t n) {
  runEffectChainFast(stages, routing, out1, out2, n, engine.chainScratch, sweepBlockAvx2);
}

void avx512Chain(Engine& engine, const ChainStages& stages, const ChainRouting& routing,
                 float* out1, float* out2, int32_t n) {
  runEffectChainFast(stages, routing, out1, out2, n, engine.chainScratch, sweepBlockAvx512);
}

void sse2Voices(Engine& engine, float* mix, int32_t n) {
  renderVoicesWithPass(engine, mix, n, runVoicePassSse2);
}

void avx2Voices(Engine& engine, float* mix, int32_t n) {
  renderVoicesWithPass(engine, mix, n, runVoicePassAvx2);
}

void avx512Voices(Engine& engine, float* mix, int32_t n) {
  renderVoicesWithPass(engine, mix, n, runVoicePassAvx512);
}

const SoundKernels kAllKernels[kKernelKinds] = {
    {KernelKind::scalar, "scalar", renderVoices, scalarChain},
    {KernelKind::sse2, "sse2", sse2Voices, sse2Chain},
    {KernelKind::avx2, "avx2", avx2Voices, avx2Chain},
    {KernelKind::avx512, "avx512", avx512Voices, avx512Chain},
};

bool processorRuns(KernelKind kind) {
  switch (kind) {
    case KernelKind::avx512:
      return processorRunsAvx512();
    case KernelKind::avx2:
      return processorRunsAvx2();
    default:
      return true;
  }
}

const SoundKernels& chooseDefault() {
  KernelKind best = KernelKind::avx512;
  while (!processorRuns(best)) best = static_cast<KernelKind>(static_cast<int>(best) - 1);
  return kAllKernels[static_cast<int>(kernelKindFor(std::getenv("CORVANE_KERNEL"), best))];
}

// Decided while the module loads, not on the audio thread.
[[maybe_unused]] const SoundKernels& kChosenAtLoad = defaultKernels();

}  // namespace

bool kernelKindNamed(const char* name, KernelKind& kind) {
  if (name == nullptr) return false;
  for (const SoundKernels& k : kAllKernels) {
    if (std::strcmp(name, k.name) == 0) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

KernelKind kernelKindFor(const char* asked, KernelKind best) {
  KernelKind kind;
  return kernelKindNamed(asked, kind) && kind < best ? kind : best;
}

const char* kernelName(KernelKind kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < kKernelKinds ? kAllKernels[index].name : "unknown";
}

const SoundKernels* kernelsOf(KernelKind kind) {
  const int index = static_cast<int>(kind);
  if (index < 0 || index >= kKernelKinds || !processorRuns(kind)) return nullptr;
  return &kAllKernels[index];
}

const SoundKernels& defaultKernels() {
  static const SoundKernels& chosen = chooseDefault();
  return chosen;
}

}  // namespace corvane
