#include <gtest/gtest.h>

#include <string>

#include "engine/sound_kernels.h"

namespace corvane {
namespace {

TEST(SoundKernels, EnvironmentChoosesOnlyWhatItNamesAndTheProcessorRuns) {
  struct Case {
    const char* asked;
    KernelKind best;
    KernelKind chosen;
  };
  const std::string longWord(5000, 's');
  const Case cases[] = {
      {nullptr, KernelKind::avx2, KernelKind::avx2},
      {"scalar", KernelKind::avx2, KernelKind::scalar},
      {"sse2", KernelKind::avx2, KernelKind::sse2},
      {"avx2", KernelKind::avx2, KernelKind::avx2},
      {"avx2", KernelKind::sse2, KernelKind::sse2},  // not on this processor: the best below
      {"scalar", KernelKind::sse2, KernelKind::scalar},
      {"", KernelKind::avx2, KernelKind::avx2},
      {"AVX2", KernelKind::sse2, KernelKind::sse2},
      {"scalar ", KernelKind::avx2, KernelKind::avx2},
      {"avx512", KernelKind::avx2, KernelKind::avx2},
      {"avx512", KernelKind::avx512, KernelKind::avx512},
      {"avx2", KernelKind::avx512, KernelKind::avx2},
      {"avx1024", KernelKind::avx512, KernelKind::avx512},
      {longWord.c_str(), KernelKind::avx2, KernelKind::avx2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kernelKindFor(c.asked, c.best), c.chosen) << (c.asked ? c.asked : "(unset)");
  }
}

TEST(SoundKernels, ScalarAndSse2RunEverywhereAndNamesRoundTrip) {
  ASSERT_NE(kernelsOf(KernelKind::scalar), nullptr);
  ASSERT_NE(kernelsOf(KernelKind::sse2), nullptr);
  for (KernelKind kind : kAllKernelKinds) {
    KernelKind parsed;
    ASSERT_TRUE(kernelKindNamed(kernelName(kind), parsed));
    EXPECT_EQ(parsed, kind);
    if (const SoundKernels* k = kernelsOf(kind)) {
      EXPECT_EQ(k->kind, kind);
    }
  }
  EXPECT_NE(kernelsOf(defaultKernels().kind), nullptr);
}

}  // namespace
}  // namespace corvane
