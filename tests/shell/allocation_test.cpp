// The audio thread's promise: no heap allocation and no lock while rendering;
// and what happens when storage cannot be had.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "engine/sound_kernels.h"
#include "recording_vst.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

// A block's worth of everything block processing reacts to.
EventList busyBlock(int32_t frames) {
  EventList events;
  for (int k = 0; k < 24; ++k) {
    const int32_t at = (k * 37) % frames;
    events.midi(at, 0x90 | (k % 3), 40 + k, 100);
    events.midi(at, 0xB0, 7, 90 + k);
    events.midi(at, 0xB0, 10, k * 5);
    events.midi(at, 0xB0, 11, 120 - k);
    events.midi(at, 0xE0, k * 5, 64 - k);
    events.midi(at, 0xB1, 101, 0);
    events.midi(at, 0xB1, 100, 0);
    events.midi(at, 0xB1, 6, k % 13);
    events.midi(at, 0x80 | (k % 3), 40 + (k + 5) % 24, 0);
  }
  events.midi(frames - 1, 0xB0, 123, 0);
  events.midi(frames + 10, 0xB2, 120, 0);
  events.other(vst::kVstSysExType, 3);
  return events;
}

// Every kernel this processor runs: the fast ones keep their scratch in the engine.
class AllocationOfKernel : public ::testing::TestWithParam<KernelKind> {};

TEST_P(AllocationOfKernel, RenderingBlocksFullOfEventsAllocatesNothingAndLocksNothing) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  const SoundKernels* kernels = kernelsOf(GetParam());
  if (kernels == nullptr) GTEST_SKIP() << "this processor cannot run the kernel";
  quvVst plugin(&hostAnswering2400);
  plugin.core.engine->kernels = kernels;
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  constexpr int32_t kFrames = 2000;  // more than one stretch between some events
  std::vector<float> left(kFrames), right(kFrames);
  float* outputs[2] = {left.data(), right.data()};
  EventList events = busyBlock(kFrames);
  vst::VstEvents* block = events.get();

  startCountingAllocations();
  for (int k = 0; k < 40; ++k) {
    plugin.processEvents(block);
    plugin.processReplacing(nullptr, outputs, kFrames);
  }
  const AllocationCounts counts = stopCountingAllocations();
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.frees, 0);
  EXPECT_EQ(counts.locks, 0);
}

INSTANTIATE_TEST_SUITE_P(Allocation, AllocationOfKernel,
                         ::testing::Values(KernelKind::scalar, KernelKind::sse2, KernelKind::avx2),
                         [](const ::testing::TestParamInfo<KernelKind>& info) {
                           return std::string(kernelName(info.param));
                         });

TEST(Allocation, QueueThatCannotGrowKeepsWhatFits) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  RecordingVst plugin;
  plugin.resume();
  EventList many;
  for (int k = 0; k < 1100; ++k) many.midi(0, 0x90, k % 128, 1 + k / 128);
  vst::VstEvents* events = many.get();

  startCountingAllocations();
  failNthAllocation(1);
  const int32_t answer = plugin.processEvents(events);
  stopCountingAllocations();

  EXPECT_EQ(answer, 1);
  EXPECT_EQ(plugin.queueCapacity(), 1024);
  EXPECT_EQ(plugin.queuedEventCount(), 1024);
  float l[1], r[1];
  float* outputs[2] = {l, r};
  plugin.processReplacing(nullptr, outputs, 1);
  ASSERT_EQ(plugin.calls.size(), 1025u);
  EXPECT_EQ(plugin.calls[1023], midi(0x90, 1023 % 128, 1 + 1023 / 128));
  // With storage available again the queue grows as usual.
  plugin.processEvents(events);
  EXPECT_EQ(plugin.queueCapacity(), 2048);
}

TEST(Allocation, ConstructionFailingAnywhereThrowsAndLeavesNothingBehind) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  { quvVst warmUp(&hostAnswering2400); }  // one-time module state

  startCountingAllocations();
  { quvVst plugin(&hostAnswering2400); }
  const AllocationCounts whole = stopCountingAllocations();
  ASSERT_GT(whole.allocations, 2);
  EXPECT_EQ(whole.allocations, whole.frees);

  struct Outcome {
    bool threwBadAlloc = false;
    bool threwOther = false;
    AllocationCounts counts{};
  };
  std::vector<Outcome> outcomes(static_cast<size_t>(whole.allocations));
  for (int64_t n = 1; n <= whole.allocations; ++n) {
    Outcome& outcome = outcomes[static_cast<size_t>(n - 1)];
    startCountingAllocations();
    failNthAllocation(n);
    try {
      quvVst plugin(&hostAnswering2400);
    } catch (const std::bad_alloc&) {
      outcome.threwBadAlloc = true;
    } catch (...) {
      outcome.threwOther = true;
    }
    outcome.counts = stopCountingAllocations();
  }
  // The queue is the first allocation; its failure must end construction.
  EXPECT_TRUE(outcomes[0].threwBadAlloc);
  for (size_t k = 0; k < outcomes.size(); ++k) {
    SCOPED_TRACE(k + 1);
    const Outcome& o = outcomes[k];
    // Every allocation of a construction is needed: without it there is no plug-in.
    EXPECT_TRUE(o.threwBadAlloc);
    EXPECT_FALSE(o.threwOther);
    const int64_t failed = o.counts.allocations >= static_cast<int64_t>(k + 1) ? 1 : 0;
    EXPECT_EQ(o.counts.allocations - failed, o.counts.frees) << "storage left behind";
  }
}

}  // namespace
}  // namespace corvane::testing
