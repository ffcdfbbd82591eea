// The sound path's kernels: the scalar reference and the SIMD kinds that give
// its samples and its state bit for bit. The best kind this processor runs is
// chosen once, when the module loads; CORVANE_KERNEL=scalar|sse2|avx2|avx512
// in the environment asks for another (for tests, benchmarks, and anyone who
// must rule the fast path out).
#pragma once

#include <cstdint>

#include "dsp/effect_chain.h"

namespace corvane {

struct Engine;

// In order of speed; each kind's processor runs every kind before it.
enum class KernelKind : int8_t { scalar, sse2, avx2, avx512 };
constexpr int kKernelKinds = 4;
constexpr KernelKind kAllKernelKinds[kKernelKinds] = {KernelKind::scalar, KernelKind::sse2,
                                                      KernelKind::avx2, KernelKind::avx512};

struct SoundKernels {
  KernelKind kind;
  const char* name;  // as CORVANE_KERNEL spells it
  // renderVoices' contract (engine/voice_render.h).
  void (*renderVoices)(Engine& engine, float* mix, int32_t n);
  // runEffectChain's contract (dsp/effect_chain.h) on the engine's stages.
  void (*runChain)(Engine& engine, const ChainStages& stages, const ChainRouting& routing,
                   float* out1, float* out2, int32_t n);
};

// The kernels of a kind, or null when this processor cannot run it.
const SoundKernels* kernelsOf(KernelKind kind);
// The kernels every new engine uses: CORVANE_KERNEL's kind when this
// processor runs it (a kind it cannot run gives the best one below it), else
// the best available. Decided at load.
const SoundKernels& defaultKernels();
// The kind's name as CORVANE_KERNEL spells it ("scalar", "sse2", "avx2", "avx512").
const char* kernelName(KernelKind kind);
// Parses a CORVANE_KERNEL value; false for anything else.
bool kernelKindNamed(const char* name, KernelKind& kind);
// The kind to use when `asked` is CORVANE_KERNEL's value (null when unset)
// and `best` the best kind this processor runs: the kind asked for, or the
// best below it; `best` for anything that names no kind.
KernelKind kernelKindFor(const char* asked, KernelKind best);

}  // namespace corvane
