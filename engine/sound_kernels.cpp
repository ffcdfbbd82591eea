#include "engine/sound_kernels.h"

#include <cpuid.h>

#include <cstdlib>
#include <cstring>

#include "engine/engine.h"
#include "engine/voice_kernels.h"
#include "engine/voice_render.h"

namespace corvane {

namespace {

// AVX2 needs the instructions (cpuid leaf 7) and an operating system that
// saves the 256-bit registers (OSXSAVE, then XCR0's SSE and AVX state bits).
bool processorRunsAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  constexpr unsigned kOsXsave = 1u << 27;
  constexpr unsigned kAvx = 1u << 28;
  if ((c & kOsXsave) == 0 || (c & kAvx) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  if ((low & kSseAndAvxState) != kSseAndAvxState) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  constexpr unsigned kAvx2 = 1u << 5;
  return (b & kAvx2) != 0;
}

void scalarChain(Engine&, const ChainStages& stages, const ChainRouting& routing, float* out1,
                 float* out2, int32_t n) {
  runEffectChain(stages, routing, out1, out2, n);
}

void sse2Voices(Engine& engine, float* mix, int32_t n) {
  renderVoicesWithPass(engine, mix, n, runVoicePassSse2);
}

void avx2Voices(Engine& engine, float* mix, int32_t n) {
  renderVoicesWithPass(engine, mix, n, runVoicePassAvx2);
}

const SoundKernels kAllKernels[kKernelKinds] = {
    {KernelKind::scalar, "scalar", renderVoices, scalarChain},
    {KernelKind::sse2, "sse2", sse2Voices, scalarChain},
    {KernelKind::avx2, "avx2", avx2Voices, scalarChain},
};

// Function-local statics: other files' static constructors may ask first.
bool avx2Available() {
  static const bool available = processorRunsAvx2();
  return available;
}

const SoundKernels& chooseDefault() {
  const KernelKind best = avx2Available() ? KernelKind::avx2 : KernelKind::sse2;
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
  if (kind == KernelKind::avx2 && !avx2Available()) return nullptr;
  const int index = static_cast<int>(kind);
  return index >= 0 && index < kKernelKinds ? &kAllKernels[index] : nullptr;
}

const SoundKernels& defaultKernels() {
  static const SoundKernels& chosen = chooseDefault();
  return chosen;
}

}  // namespace corvane
