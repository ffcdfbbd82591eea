/*
 * Keeps one table of kernels and chooses a row from it by name, by kind or by default. The default
 * choice takes the best kind the processor runs, lets the environment's word override it, and
 * times the two ways of reading tables only if the row depends on them. Both the timing result and
 * the chosen row are held in function statics, so later calls reuse them. Table order matters:
 * index arithmetic, not a search, maps a kind and its reads to a row.
 */
#include "engine/sound_kernels.h"

#include <cstdlib>
#include <cstring>

#include "dsp/chain_kernels.h"
#include "dsp/fast_cosine.h"
#include "dsp/processor_features.h"
#include "engine/engine.h"
#include "engine/table_reads.h"
#include "engine/voice_kernels.h"
#include "engine/voice_render.h"

namespace corvane {

namespace {

// The engine goes unused because this chain takes no scratch; the parameter is there to fit the
// runChain pointer.
void scalarChain(Engine&, const ChainStages& stages, const ChainRouting& routing, float* out1,
                 float* out2, int32_t n) {
  runEffectChain(stages, routing, out1, out2, n);
}

// The vector chains differ only in the constant they pass. They share the engine's one scratch, so
// two chains must not run on the same engine at once.
void sse2Chain(Engine& engine, const ChainStages& stages, const ChainRouting& routing, float* out1,
               float* out2, int32_t n) {
  runEffectChainFast(stages, routing, out1, out2, n, engine.chainScratch, kChainVectorsSse2);
}

void avx2Chain(Engine& engine, const ChainStages& stages, const ChainRouting& routing, float* out1,
               float* out2, int32_t n) {
  runEffectChainFast(stages, routing, out1, out2, n, engine.chainScratch, kChainVectorsAvx2);
}

void avx512Chain(Engine& engine, const ChainStages& stages, const ChainRouting& routing,
                 float* out1, float* out2, int32_t n) {
  runEffectChainFast(stages, routing, out1, out2, n, engine.chainScratch, kChainVectorsAvx512);
}

// The passes are a template argument, so each instantiation is a plain function whose address fits
// the renderVoices pointer.
template <const VoicePasses& kPasses>
void voicesThrough(Engine& engine, float* mix, int32_t n) {
  renderVoicesWithPasses(engine, mix, n, kPasses);
}

// In the order kernelAt counts them: the kind, then gathers before loads.
const SoundKernels kAllKernels[kKernelCount] = {
    {KernelKind::scalar, TableReads::loads, "scalar", renderVoices, scalarChain, kScalarTableSines},
    {KernelKind::sse2, TableReads::loads, "sse2", voicesThrough<kVoicePassesSse2>, sse2Chain,
     kSse2TableSines},
    {KernelKind::avx2, TableReads::gathers, "avx2-gathers", voicesThrough<kVoicePassesGathersAvx2>,
     avx2Chain, kAvx2TableSines},
    {KernelKind::avx2, TableReads::loads, "avx2-loads", voicesThrough<kVoicePassesLoadsAvx2>,
     avx2Chain, kAvx2TableSines},
    {KernelKind::avx512, TableReads::gathers, "avx512-gathers",
     voicesThrough<kVoicePassesGathersAvx512>, avx512Chain, kAvx512TableSines},
    {KernelKind::avx512, TableReads::loads, "avx512-loads", voicesThrough<kVoicePassesLoadsAvx512>,
     avx512Chain, kAvx512TableSines},
};
constexpr const char* kKindNames[kKernelKinds] = {"scalar", "sse2", "avx2", "avx512"};

// Scalar and sse2 have one row each and ignore the reads; later kinds have two. For avx2, k is 2,
// giving row 2 for gathers and 3 for loads; avx512 gives 4 and 5.
int indexOf(KernelKind kind, TableReads reads) {
  const int k = static_cast<int>(kind);
  return kind <= KernelKind::sse2 ? k : 2 * k - 2 + (reads == TableReads::loads ? 1 : 0);
}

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

// Measured on first need (the choice at load needs it unless CORVANE_KERNEL
// names the reads).
const TableReads* fastestReads() {
  // Indexed by kind. A set the processor lacks keeps loads and is never timed, since running its
  // passes would be an illegal instruction. The inner array is static because the returned pointer
  // outlives the lambda.
  static const TableReads* const fastest = [] {
    static TableReads reads[kKernelKinds] = {TableReads::loads, TableReads::loads,
                                             TableReads::loads, TableReads::loads};
    if (processorRuns(KernelKind::avx2)) {
      reads[2] = fasterTableReads(kVoicePassesGathersAvx2.eight, kVoicePassesLoadsAvx2.eight);
    }
    if (processorRuns(KernelKind::avx512)) {
      reads[3] = fasterTableReads(kVoicePassesGathersAvx512.eight, kVoicePassesLoadsAvx512.eight);
    }
    return reads;
  }();
  return fastest;
}

KernelKind bestKind() {
  // Ends at sse2 at the latest, as processorRuns accepts it without a test.
  KernelKind best = KernelKind::avx512;
  while (!processorRuns(best)) best = static_cast<KernelKind>(static_cast<int>(best) - 1);
  return best;
}

const SoundKernels& chooseDefault() {
  const char* asked = std::getenv("CORVANE_KERNEL");
  // The reads are measured only when the choice depends on them.
  const TableReads fixed[kKernelKinds] = {};
  // Tries the choice with gathers everywhere (the zero value), then with loads everywhere. Equal
  // rows mean timing cannot matter: "avx2-loads" gives 3 both times on an avx2 processor. With no
  // word set there, the rows are 2 and 3, so the reads are timed.
  const int withoutMeasuring = kernelIndexFor(asked, bestKind(), fixed);
  const TableReads other[kKernelKinds] = {TableReads::loads, TableReads::loads, TableReads::loads,
                                          TableReads::loads};
  if (withoutMeasuring == kernelIndexFor(asked, bestKind(), other)) {
    return kAllKernels[withoutMeasuring];
  }
  return kAllKernels[kernelIndexFor(asked, bestKind(), fastestReads())];
}

// Decided while the module loads, not on the audio thread.
[[maybe_unused]] const SoundKernels& kChosenAtLoad = defaultKernels();

}  // namespace

int kernelIndexFor(const char* asked, KernelKind best, const TableReads fastest[kKernelKinds]) {
  KernelKind kind = best;
  bool readsNamed = false;
  TableReads reads = TableReads::loads;
  if (asked != nullptr) {
    for (const SoundKernels& k : kAllKernels) {
      if (std::strcmp(asked, k.name) == 0) {
        kind = k.kind;
        reads = k.reads;
        readsNamed = true;
      }
    }
    for (int k = 0; k < kKernelKinds; ++k) {
      if (std::strcmp(asked, kKindNames[k]) == 0) kind = static_cast<KernelKind>(k);
    }
  }
  // Clamped after the names are matched, so named reads survive the step down: "avx512-loads" with
  // avx2 as best gives row 3. An unknown word has left kind at best.
  if (kind > best) kind = best;
  return indexOf(kind, readsNamed ? reads : fastest[static_cast<int>(kind)]);
}

const char* kernelName(KernelKind kind) {
  const int index = static_cast<int>(kind);
  return index >= 0 && index < kKernelKinds ? kKindNames[index] : "unknown";
}

const SoundKernels* kernelAt(int index) {
  if (index < 0 || index >= kKernelCount || !processorRuns(kAllKernels[index].kind)) return nullptr;
  return &kAllKernels[index];
}

const char* kernelNameAt(int index) {
  return index >= 0 && index < kKernelCount ? kAllKernels[index].name : "unknown";
}

const SoundKernels* kernelsOf(KernelKind kind) {
  const int index = static_cast<int>(kind);
  if (index < 0 || index >= kKernelKinds || !processorRuns(kind)) return nullptr;
  if (kind <= KernelKind::sse2) return &kAllKernels[index];
  // The first call that gets here may run the timing; scalar and sse2 have returned already.
  return &kAllKernels[indexOf(kind, fastestReads()[index])];
}

const SoundKernels* kernelNamed(const char* name) {
  if (name == nullptr) return nullptr;
  for (int k = 0; k < kKernelCount; ++k) {
    // A full row name wins over a kind name. Unlike kernelIndexFor, a kernel the processor cannot
    // run gives null, not a lower kind.
    if (std::strcmp(name, kAllKernels[k].name) == 0) return kernelAt(k);
  }
  for (int k = 0; k < kKernelKinds; ++k) {
    if (std::strcmp(name, kKindNames[k]) == 0) return kernelsOf(static_cast<KernelKind>(k));
  }
  return nullptr;
}

// The initializer of kChosenAtLoad makes the first call, after kAllKernels in the same file is set
// up.
const SoundKernels& defaultKernels() {
  static const SoundKernels& chosen = chooseDefault();
  return chosen;
}

}  // namespace corvane
