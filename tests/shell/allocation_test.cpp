// The audio thread's promise: no heap allocation and no lock while rendering;
// and what happens when storage cannot be had.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "alloc_hooks.h"
#include "dsp/parameters.h"
#include "engine/engine.h"
#include "engine/program_apply.h"
#include "engine/sound_kernels.h"
#include "recording_vst.h"
#include "support/kernel_test_name.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

// A block's worth of everything block processing reacts to.
EventList busyBlock(int32_t frames) {
  EventList events;
  for (int k = 0; k < 24; ++k) {
    // The nine events of a round share one frame and rounds lie 37 frames apart. With 2000 frames
    // the last round is at 23 * 37 = 851, and the list holds 24 * 9 + 3 = 219 events.
    const int32_t at = (k * 37) % frames;
    events.midi(at, 0x90 | (k % 3), 40 + k, 100);
    events.midi(at, 0xB0, 7, 90 + k);
    events.midi(at, 0xB0, 10, k * 5);
    events.midi(at, 0xB0, 11, 120 - k);
    events.midi(at, 0xE0, k * 5, 64 - k);
    // Controllers 101 and 100 at zero select the bend range, which controller 6 then sets to 0 to
    // 12 semitones, so these three must stay in this order.
    events.midi(at, 0xB1, 101, 0);
    events.midi(at, 0xB1, 100, 0);
    events.midi(at, 0xB1, 6, k % 13);
    events.midi(at, 0x80 | (k % 3), 40 + (k + 5) % 24, 0);
  }
  // All notes off on the block's last frame, then all sound off stamped ten frames past its end,
  // then an event that is not MIDI: the edges of what a block can carry.
  events.midi(frames - 1, 0xB0, 123, 0);
  events.midi(frames + 10, 0xB2, 120, 0);
  events.other(vst::kVstSysExType, 3);
  return events;
}

// Every kernel this processor runs: the fast ones keep their scratch in the engine.
class AllocationOfKernel : public ::testing::TestWithParam<int> {};

TEST_P(AllocationOfKernel, RenderingBlocksFullOfEventsAllocatesNothingAndLocksNothing) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  const SoundKernels* kernels = kernelAt(GetParam());
  if (kernels == nullptr) GTEST_SKIP() << "this processor cannot run the kernel";
  quvVst plugin(&hostAnswering2400);
  // Puts the kernels under test in place before the rate is set and the plug-in resumed, so setup
  // and rendering both run with them.
  plugin.core.engine->kernels = kernels;
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  constexpr int32_t kFrames = 2000;  // more than one stretch between some events
  std::vector<float> left(kFrames), right(kFrames);
  float* outputs[2] = {left.data(), right.data()};
  // The list and the output buffers use the heap themselves, so they are built before counting
  // starts.
  EventList events = busyBlock(kFrames);
  vst::VstEvents* block = events.get();

  startCountingAllocations();
  // The same list is played 40 times, so later blocks start from the controllers, bends and voices
  // that earlier ones left.
  for (int k = 0; k < 40; ++k) {
    plugin.processEvents(block);
    plugin.processReplacing(nullptr, outputs, kFrames);
  }
  // Counting stops before the expectations, because a failing one builds its message on the heap.
  const AllocationCounts counts = stopCountingAllocations();
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.frees, 0);
  EXPECT_EQ(counts.locks, 0);
}

// Range excludes its end, so the indices run from 0 to kKernelCount - 1, each a test of its own.
INSTANTIATE_TEST_SUITE_P(Allocation, AllocationOfKernel, ::testing::Range(0, kKernelCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return kernelTestName(info.param);
                         });

// Everything a host may do on its audio thread between blocks (automation of
// every parameter, program selection, a full event queue) and the program
// application behind them, counted one call at a time on that thread.
TEST(Allocation, AudioThreadHostCallsAllocateNothing) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  quvVst plugin(&hostAnswering2400);
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  vst::AEffect* effect = plugin.getAeffect();
  float left[256], right[256];
  float* outputs[2] = {left, right};
  // Eight notes are started and rendered for one block first, so the calls below meet a plug-in
  // that is already playing.
  EventList chord;
  for (int note : {48, 55, 60, 64, 67, 70, 72, 76}) chord.midi(0, 0x90, note, 100);
  plugin.processEvents(chord.get());
  plugin.processReplacing(nullptr, outputs, 256);
  EventList full;  // exactly what the queue holds without growing
  for (int k = 0; k < kInitialQueueCapacity; ++k) full.midi(k % 256, 0xB0, 7, k % 128);
  vst::VstEvents* fullBlock = full.get();
  std::vector<unsigned char> bank(static_cast<size_t>(kBankChunkBytes));
  void* exposed = nullptr;
  ASSERT_EQ(plugin.getChunk(&exposed, false), static_cast<int32_t>(bank.size()));
  // The chunk pointer comes from the plug-in, so the bank is copied into a buffer of the test's
  // own before it is handed back through effSetChunk.
  std::memcpy(bank.data(), exposed, bank.size());

  struct Call {
    std::string what;
    std::function<void()> run;
  };
  // The names and closures are all made before any counting. The calls run in this order on one
  // plug-in, so each one starts from the state the previous one left.
  std::vector<Call> calls;
  for (int32_t i = 0; i < kNumParameters; ++i) {
    calls.push_back({"setParameter " + std::to_string(i), [effect, i] {
                       // Each parameter gets a different value: 0.31 for index 0, 0.61 for index
                       // 3. From index 7 on the value lies above 1.
                       effect->setParameter(effect, i, 0.31f + 0.1f * static_cast<float>(i));
                     }});
  }
  // Starts at 1 and returns to 0 in a separate call afterwards, so each selection moves to a
  // different program from the one before.
  for (int32_t p = 1; p < kNumPrograms; ++p) {
    calls.push_back({"effSetProgram " + std::to_string(p), [effect, p] {
                       effect->dispatcher(effect, vst::effSetProgram, 0, p, nullptr, 0.0f);
                     }});
  }
  calls.push_back({"effSetProgram back to 0", [effect] {
                     effect->dispatcher(effect, vst::effSetProgram, 0, 0, nullptr, 0.0f);
                   }});
  calls.push_back({"program application", [&plugin] { applyProgram(plugin.core, -1); }});
  // Must come directly before the block below, which renders the queue filled here. The unchanged
  // capacity shows that the events fitted without growth.
  calls.push_back({"processEvents up to the queue's capacity", [&] {
                     plugin.processEvents(fullBlock);
                     EXPECT_EQ(plugin.queueCapacity(), kInitialQueueCapacity);
                   }});
  calls.push_back(
      {"block with a full queue", [&] { plugin.processReplacing(nullptr, outputs, 256); }});
  calls.push_back({"effGetChunk bank", [effect] {
                     void* data = nullptr;
                     effect->dispatcher(effect, vst::effGetChunk, 0, 0, &data, 0.0f);
                   }});
  calls.push_back({"effGetChunk program", [effect] {
                     void* data = nullptr;
                     effect->dispatcher(effect, vst::effGetChunk, 1, 0, &data, 0.0f);
                   }});
  calls.push_back({"effSetChunk bank", [effect, &bank] {
                     effect->dispatcher(effect, vst::effSetChunk, 0,
                                        static_cast<intptr_t>(bank.size()), bank.data(), 0.0f);
                   }});

  for (const Call& call : calls) {
    // Counting restarts for each call, so a failure names the call that caused it, and the
    // printing stays outside the count.
    startCountingAllocations();
    call.run();
    const AllocationCounts counts = stopCountingAllocations();
    std::printf("%-42s %3lld heap calls\n", call.what.c_str(),
                static_cast<long long>(counts.allocations) + counts.frees);
    EXPECT_EQ(counts.allocations, 0) << call.what;
    EXPECT_EQ(counts.frees, 0) << call.what;
    EXPECT_EQ(counts.locks, 0) << call.what;
  }
}

TEST(Allocation, QueueThatCannotGrowKeepsWhatFits) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  RecordingVst plugin;
  plugin.resume();
  EventList many;
  // Note and velocity together make each event unique: k = 1023 gives note 127 with velocity 8, so
  // the last event kept can be recognised.
  for (int k = 0; k < 1100; ++k) many.midi(0, 0x90, k % 128, 1 + k / 128);
  vst::VstEvents* events = many.get();

  startCountingAllocations();
  // Armed after counting starts, so the first allocation inside processEvents is the one refused.
  failNthAllocation(1);
  const int32_t answer = plugin.processEvents(events);
  stopCountingAllocations();

  EXPECT_EQ(answer, 1);
  EXPECT_EQ(plugin.queueCapacity(), 1024);
  // Of the 1100 events the first 1024 stay queued and the other 76 are dropped, yet the call still
  // answers 1.
  EXPECT_EQ(plugin.queuedEventCount(), 1024);
  float l[1], r[1];
  float* outputs[2] = {l, r};
  plugin.processReplacing(nullptr, outputs, 1);
  // The 1024 kept events are recorded at 0 to 1023, with one further call after them.
  ASSERT_EQ(plugin.calls.size(), 1025u);
  EXPECT_EQ(plugin.calls[1023], midi(0x90, 1023 % 128, 1 + 1023 / 128));
  // With storage available again the queue grows as usual.
  plugin.processEvents(events);
  // The same 1100 events now exceed 1024, and the capacity doubles.
  EXPECT_EQ(plugin.queueCapacity(), 2048);
}

TEST(Allocation, ConstructionFailingAnywhereThrowsAndLeavesNothingBehind) {
  if (!allocationHooksActive()) GTEST_SKIP() << "the sanitizer owns the allocator here";
  { quvVst warmUp(&hostAnswering2400); }  // one-time module state

  // A full construction and destruction gives the number of allocations to fail in turn, and must
  // itself free as many as it makes.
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
  // Sized up front, so that recording an outcome needs no storage while allocations are being
  // counted or refused.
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
    // Read after the handler has ended, when the exception is already destroyed, so any heap
    // storage it took is counted both as allocated and as freed.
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
    // The refused allocation is counted but handed out nothing to free. When the third fails, at
    // least 3 are counted, and one is subtracted before comparing with the frees.
    const int64_t failed = o.counts.allocations >= static_cast<int64_t>(k + 1) ? 1 : 0;
    EXPECT_EQ(o.counts.allocations - failed, o.counts.frees) << "storage left behind";
  }
}

}  // namespace
}  // namespace corvane::testing
