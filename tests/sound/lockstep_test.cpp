// Every fast kernel this processor runs against the scalar path, in lockstep:
// a short run here; tools/run-all-tests.sh runs a long one in its fuzzing stage.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "lockstep.h"
#include "shell/quv_vst.h"
#include "support/kernel_test_name.h"

namespace corvane::sound {
namespace {

#if defined(CORVANE_LOCKSTEP_STEPS)
constexpr int kSteps = CORVANE_LOCKSTEP_STEPS;  // the sanitizer builds run many times slower
#else
constexpr int kSteps = 12000;
#endif

// One test per kernel and seed, so that ctest spreads them over the processors.
using LockstepParameters = std::tuple<int, uint64_t>;  // kernel index, seed
class LockstepOfKernel : public ::testing::TestWithParam<LockstepParameters> {};

TEST_P(LockstepOfKernel, AgreesWithTheScalarPathInEveryBit) {
  const auto [index, seed] = GetParam();
  const SoundKernels* kernels = kernelAt(index);
  if (kernels == nullptr) GTEST_SKIP() << "this processor cannot run the kernel";
  Lockstep lockstep(*kernels, seed);
  for (int step = 0; step < kSteps; ++step) {
    const std::string difference = lockstep.step();
    ASSERT_EQ(difference, "") << kernels->name << ", seed " << seed << ", step " << step;
  }
  EXPECT_GT(lockstep.samplesCompared(), kSteps * 20);
  // A good share with a single voice, which has a pass of its own.
  EXPECT_GT(lockstep.soloSamplesCompared(), kSteps * 4);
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

std::string lockstepName(const ::testing::TestParamInfo<LockstepParameters>& info) {
  return kernelTestName(std::get<0>(info.param)) + "_seed" +
         std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Fast, LockstepOfKernel,
                         ::testing::Combine(::testing::Range(1, kKernelCount),
                                            ::testing::Values(uint64_t{1}, uint64_t{2},
                                                              uint64_t{3})),
                         lockstepName);

}  // namespace
}  // namespace corvane::sound
