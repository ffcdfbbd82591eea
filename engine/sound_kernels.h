// The sound path's kernels: the scalar reference and the SIMD kinds that give
// its samples and its state bit for bit. The best kind this processor runs is
// chosen once, when the module loads, with the table reads it does faster;
// CORVANE_KERNEL in the environment asks for another (for tests, benchmarks,
// and anyone who must rule the fast path out).
//
// Every fast path is built for each instruction set the same way:
// - One body, a template over a lane type, in an anonymous namespace
//   (engine/voice_pass.h over the float lanes of dsp/simd_sse2.h,
//   dsp/simd_avx2.h and dsp/simd_narrow.h, and engine/one_voice_pass.h
//   for a single voice; dsp/chain_vectors.h likewise;
//   dsp/fast_cosine_body.h and dsp/fast_sine_body.h over their double
//   lanes). All it compiles has internal linkage, so the linker never merges
//   an AVX2 copy of a function with the baseline one that older processors
//   run.
// - One short file per instruction set instantiates the body behind plain
//   functions or a constant table of them named after the set
//   (kVoicePassesLoadsAvx2 in voice_pass_avx2.cpp, kChainVectorsAvx2 in
//   dsp/chain_vectors_avx2.cpp). The file's suffix gives its flags
//   (cmake/PlatformSources.cmake): _avx2 is built with -mavx2 -mno-fma,
//   _avx512 with -mavx512f/vl/dq/bw, both with -ffp-contract=off and, for
//   MinGW, unaligned vector moves only.
// - What a body needs of the scalar code it calls out of line, compiled for
//   the baseline (reducePositionOutOfLine, cosSingleOutOfLine,
//   sinSingleOutOfLine): it must not compile its own copy of an inline
//   function.
// - sound_kernels.cpp lists every kernel's entry points in one table and
//   picks a row once, when the module loads, by cpuid and xgetbv
//   (dsp/processor_features.h) and, where a kind has gathers, by timing both
//   ways of reading tables (engine/table_reads.h); nothing is decided on the
//   audio thread.
// A new kernel needs its lane type if it has a new one (only the basic IEEE
// operations, each the instruction the scalar code compiles to, never FMA),
// the files that instantiate each body, its KernelKind, its row in the table
// and its processor test. The lockstep, the render digests and the
// allocation test take every kernel of the table the processor runs
// (kernelAt), the AVX-object check (tests/sound/check_avx_objects.cmake)
// every _avx2 and _avx512 object; the exhaustive cosine and sine tests and
// the fast chain's test list their instruction sets and need the new one.
// Run them natively and under Wine.
#pragma once

#include <cstdint>

#include "dsp/effect_chain.h"
#include "dsp/fast_sine.h"

namespace corvane {

struct Engine;

// The instruction sets, in order of speed; each one's processor runs every
// one before it.
enum class KernelKind : int8_t { scalar, sse2, avx2, avx512 };
constexpr int kKernelKinds = 4;
constexpr KernelKind kAllKernelKinds[kKernelKinds] = {KernelKind::scalar, KernelKind::sse2,
                                                      KernelKind::avx2, KernelKind::avx512};
// How the eight-lane voice pass reads neighbour pairs from its tables: with
// the processor's gathers or with plain loads. Which is faster depends on
// the processor (and can change with its microcode), so each instruction
// set that has gathers comes with both, and the faster is measured at load.
enum class TableReads : int8_t { gathers, loads };

struct SoundKernels {
  KernelKind kind;
  TableReads reads;  // loads for the sets without gathers
  const char* name;  // as CORVANE_KERNEL spells it
  // renderVoices' contract (engine/voice_render.h).
  void (*renderVoices)(Engine& engine, float* mix, int32_t n);
  // runEffectChain's contract (dsp/effect_chain.h) on the engine's stages.
  void (*runChain)(Engine& engine, const ChainStages& stages, const ChainRouting& routing,
                   float* out1, float* out2, int32_t n);
  // The sines of the wavetable builds (dsp/fast_sine.h), off the audio path.
  TableSines tableSines;
};

// Every kernel: scalar, sse2, then gathers and loads for avx2 and for avx512.
constexpr int kKernelCount = 6;
// Kernel `index` of that list, or null when this processor cannot run it.
const SoundKernels* kernelAt(int index);
// Its name, on any processor ("unknown" outside the list).
const char* kernelNameAt(int index);
// The kind's kernel with the table reads this processor does faster, or
// null when it cannot run the kind.
const SoundKernels* kernelsOf(KernelKind kind);
// The kernels every new engine uses: what CORVANE_KERNEL asks for when this
// processor runs it (a kind it cannot run gives the best one below it), else
// the best available. Decided at load.
const SoundKernels& defaultKernels();
// The kind's name as CORVANE_KERNEL spells it ("scalar", "sse2", "avx2", "avx512").
const char* kernelName(KernelKind kind);
// The kernel a word of CORVANE_KERNEL names, when this processor runs it
// (a kind's name gives its faster reads); null otherwise.
const SoundKernels* kernelNamed(const char* name);
// The index into the kernel list for CORVANE_KERNEL's value `asked` (null
// when unset) on a processor whose best kind is `best` and which reads
// tables faster as fastest[kind]: a kind's name gives that kind with its
// faster reads, "avx2-gathers", "avx2-loads", "avx512-gathers" and
// "avx512-loads" one kernel each; a kind the processor cannot run gives the
// best below it (with the reads asked for), anything else the best kind.
int kernelIndexFor(const char* asked, KernelKind best, const TableReads fastest[kKernelKinds]);

}  // namespace corvane
