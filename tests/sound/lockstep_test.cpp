// Every fast kernel this processor runs against the scalar path, in lockstep:
// a short run here; tools/run-all-tests.sh runs a long one in its fuzzing stage.
#include <gtest/gtest.h>

#include <string>

#include "lockstep.h"
#include "render_digest.h"
#include "shell/quv_vst.h"

namespace corvane::sound {
namespace {

#if defined(CORVANE_LOCKSTEP_STEPS)
constexpr int kSteps = CORVANE_LOCKSTEP_STEPS;  // the sanitizer builds run many times slower
#else
constexpr int kSteps = 12000;
#endif

class LockstepOfKernel : public ::testing::TestWithParam<KernelKind> {};

TEST_P(LockstepOfKernel, AgreesWithTheScalarPathInEveryBit) {
  const SoundKernels* kernels = kernelsOf(GetParam());
  if (kernels == nullptr) GTEST_SKIP() << "this processor cannot run the kernel";
  // Three seeds side by side.
  constexpr int kSeeds = 3;
  std::string failures[kSeeds];
  int64_t samples[kSeeds] = {};
  runParallel(kSeeds, digestThreads(), [&](size_t k) {
    Lockstep lockstep(*kernels, k + 1);
    for (int step = 0; step < kSteps && failures[k].empty(); ++step) {
      const std::string difference = lockstep.step();
      if (!difference.empty()) {
        failures[k] = "seed " + std::to_string(k + 1) + ", step " + std::to_string(step) + ": " +
                      difference;
      }
    }
    samples[k] = lockstep.samplesCompared();
  });
  for (int k = 0; k < kSeeds; ++k) {
    EXPECT_EQ(failures[k], "") << kernels->name;
    EXPECT_GT(samples[k], kSteps * 20);
  }
}

// The harness must see a difference when there is one.
TEST(Lockstep, NoticesAStateThatDiffersInOneBit) {
  Lockstep lockstep(*kernelsOf(KernelKind::scalar), 9);
  for (int step = 0; step < 50; ++step) ASSERT_EQ(lockstep.step(), "");
  quvVst a([](vst::AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; });
  quvVst b([](vst::AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; });
  a.setSampleRate(44100.0f);
  b.setSampleRate(44100.0f);
  EXPECT_EQ(soundStateDifference(*a.core.engine, *b.core.engine), "");
  b.core.engine->voices[3].pmPhase = -0.0f;
  EXPECT_NE(soundStateDifference(*a.core.engine, *b.core.engine), "");
  b.core.engine->voices[3].pmPhase = 0.0f;
  b.core.engine->ensemble.buffer[7] = 1e-30f;
  EXPECT_NE(soundStateDifference(*a.core.engine, *b.core.engine), "");
}

std::string kindName(const ::testing::TestParamInfo<KernelKind>& info) {
  return kernelName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Fast, LockstepOfKernel,
                         ::testing::ValuesIn(kAllKernelKinds + 1, kAllKernelKinds + kKernelKinds),
                         kindName);

}  // namespace
}  // namespace corvane::sound
