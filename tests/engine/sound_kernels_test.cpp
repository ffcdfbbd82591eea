/*
 * Tests how a set of sound kernels is chosen from a requested name, the best instruction set the
 * processor offers and the faster way of reading tables for each kind. The first test passes those
 * three inputs explicitly, so its results do not depend on the machine. The second walks the real
 * kernel list and checks that names, kinds and pointers agree with each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sound_kernels.h"

namespace corvane {
namespace {

// The kernel list's order, by name: what kernelIndexFor answers.
int indexNamed(const char* name) {
  for (int k = 0; k < kKernelCount; ++k) {
    if (std::string(kernelNameAt(k)) == name) return k;
  }
  // The failure is recorded without stopping the test, and -1 is no valid position in the list.
  ADD_FAILURE() << name << " names no kernel";
  return -1;
}

TEST(SoundKernels, EnvironmentChoosesOnlyWhatItNamesAndTheProcessorRuns) {
  constexpr TableReads kLoadsFaster[kKernelKinds] = {TableReads::loads, TableReads::loads,
                                                     TableReads::loads, TableReads::loads};
  // Indexed by kernel kind. Scalar and SSE2 stay with loads because x86 gather instructions only
  // arrived with AVX2.
  constexpr TableReads kGathersFaster[kKernelKinds] = {TableReads::loads, TableReads::loads,
                                                       TableReads::gathers, TableReads::gathers};
  struct Case {
    const char* asked;
    KernelKind best;
    const TableReads* fastest;
    const char* chosen;
  };
  const std::string longWord(5000, 's');
  // A bare kind takes the faster reading for the kind finally used. A kind above the processor's
  // best drops to that best but keeps a named reading: "avx512-loads" on an AVX2 machine gives
  // "avx2-loads" even where gathers are faster. An unknown word, including one with a trailing
  // space, counts as no request.
  const Case cases[] = {
      {nullptr, KernelKind::avx2, kGathersFaster, "avx2-gathers"},
      {nullptr, KernelKind::avx512, kLoadsFaster, "avx512-loads"},
      {"scalar", KernelKind::avx2, kGathersFaster, "scalar"},
      {"sse2", KernelKind::avx2, kGathersFaster, "sse2"},
      {"avx2", KernelKind::avx2, kLoadsFaster, "avx2-loads"},
      {"avx2", KernelKind::sse2, kGathersFaster, "sse2"},  // not on this processor: the best below
      {"scalar", KernelKind::sse2, kGathersFaster, "scalar"},
      {"", KernelKind::avx2, kGathersFaster, "avx2-gathers"},
      {"AVX2", KernelKind::sse2, kGathersFaster, "sse2"},
      {"scalar ", KernelKind::avx2, kGathersFaster, "avx2-gathers"},
      {"avx512", KernelKind::avx2, kGathersFaster, "avx2-gathers"},
      {"avx512", KernelKind::avx512, kGathersFaster, "avx512-gathers"},
      {"avx2", KernelKind::avx512, kGathersFaster, "avx2-gathers"},
      {"avx1024", KernelKind::avx512, kLoadsFaster, "avx512-loads"},
      {longWord.c_str(), KernelKind::avx2, kGathersFaster, "avx2-gathers"},
      // A named way of reading holds whichever is faster, and below the kind asked for.
      {"avx2-loads", KernelKind::avx512, kGathersFaster, "avx2-loads"},
      {"avx2-gathers", KernelKind::avx2, kLoadsFaster, "avx2-gathers"},
      {"avx512-loads", KernelKind::avx2, kGathersFaster, "avx2-loads"},
      {"avx512-gathers", KernelKind::avx512, kLoadsFaster, "avx512-gathers"},
      {"avx512-loads", KernelKind::sse2, kGathersFaster, "sse2"},
      {"avx2-load", KernelKind::avx2, kLoadsFaster, "avx2-loads"},
  };
  for (const Case& c : cases) {
    // Expected positions are looked up by name, so reordering the kernel list does not break the
    // table.
    EXPECT_EQ(kernelIndexFor(c.asked, c.best, c.fastest), indexNamed(c.chosen))
        << (c.asked ? c.asked : "(unset)");
  }
}

TEST(SoundKernels, ScalarAndSse2RunEverywhereAndNamesFindTheirKernels) {
  ASSERT_NE(kernelsOf(KernelKind::scalar), nullptr);
  ASSERT_NE(kernelsOf(KernelKind::sse2), nullptr);
  for (int k = 0; k < kKernelCount; ++k) {
    // An entry can be null, and such entries are passed over.
    if (const SoundKernels* kernels = kernelAt(k)) {
      EXPECT_EQ(kernelNamed(kernels->name), kernels);
    }
  }
  for (KernelKind kind : kAllKernelKinds) {
    // Both sides may be null for a kind that is unavailable; the name lookup must then give null
    // too.
    EXPECT_EQ(kernelNamed(kernelName(kind)), kernelsOf(kind));
    if (const SoundKernels* kernels = kernelsOf(kind)) {
      EXPECT_EQ(kernels->kind, kind);
    }
  }
  // Names have to match exactly, so a trailing space finds nothing.
  EXPECT_EQ(kernelNamed("avx2 "), nullptr);
  EXPECT_NE(kernelsOf(defaultKernels().kind), nullptr);
}

}  // namespace
}  // namespace corvane
