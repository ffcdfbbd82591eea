// Event intake: what is queued, how the queue grows, what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "recording_vst.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

class EventQueue : public ::testing::Test {
 protected:
  void SetUp() override { plugin.resume(); }
  std::vector<EngineCall> runBlock(int32_t frames) {
    plugin.calls.clear();
    std::vector<float> left(static_cast<size_t>(frames)), right(left);
    float* outputs[2] = {left.data(), right.data()};
    plugin.processReplacing(nullptr, outputs, frames);
    return plugin.calls;
  }
  RecordingVst plugin;
};

TEST_F(EventQueue, OnlyMidiEventsAreQueued) {
  EventList events;
  events.other(vst::kVstSysExType, 0).midi(3, 0x90, 60, 1).hole().other(99, 0);
  EXPECT_EQ(plugin.processEvents(events.get()), 1);
  EXPECT_EQ(plugin.queuedEventCount(), 1);
  EXPECT_EQ(runBlock(8), (std::vector<EngineCall>{render(3), midi(0x90, 60, 1), render(5)}));

  EXPECT_EQ(plugin.processEvents(EventList().other(vst::kVstSysExType, 0).get()), 1);
  EXPECT_EQ(plugin.queuedEventCount(), 0);
}

TEST_F(EventQueue, NothingToQueueStillAnswersOne) {
  EXPECT_EQ(plugin.processEvents(nullptr), 1);
  vst::VstEvents none{};
  none.numEvents = -3;
  EXPECT_EQ(plugin.processEvents(&none), 1);
  EXPECT_EQ(plugin.queuedEventCount(), 0);
}

TEST_F(EventQueue, SuspendedPluginQueuesNothingAndAnswersZero) {
  plugin.suspend();
  EXPECT_EQ(plugin.processEvents(EventList().midi(0, 0x90, 60, 1).get()), 0);
  EXPECT_EQ(plugin.queuedEventCount(), 0);
}

// The queue grows to at least double its capacity, and never to less than
// what is needed plus 32.
TEST_F(EventQueue, GrowsToAtLeastDoubleAndToWhatIsNeededPlusMargin) {
  EXPECT_EQ(plugin.queueCapacity(), 1024);
  EventList many;
  for (int k = 0; k < 1100; ++k) many.midi(k % 500, 0x90, k % 128, 1 + k % 127);
  EXPECT_EQ(plugin.processEvents(many.get()), 1);
  EXPECT_EQ(plugin.queueCapacity(), 2048);
  EXPECT_EQ(plugin.queuedEventCount(), 1100);
  RecordingVst large;
  large.resume();
  EventList flood;
  for (int k = 0; k < 3000; ++k) flood.midi(0, 0x90, k % 128, 1);
  large.processEvents(flood.get());
  EXPECT_EQ(large.queueCapacity(), 3032);

  // Events queued before the growth keep their place in front of the new ones.
  RecordingVst second;
  second.resume();
  EventList first, rest;
  for (int k = 0; k < 1000; ++k) first.midi(0, 0x90, k % 128, 1);
  for (int k = 0; k < 100; ++k) rest.midi(0, 0x80, k % 128, 0);
  second.processEvents(first.get());
  EXPECT_EQ(second.queueCapacity(), 1024);
  second.processEvents(rest.get());
  EXPECT_EQ(second.queueCapacity(), 2048);
  float l[4], r[4];
  float* outputs[2] = {l, r};
  second.processReplacing(nullptr, outputs, 4);
  ASSERT_EQ(second.calls.size(), 1101u);
  EXPECT_EQ(second.calls[999], midi(0x90, 999 % 128, 1));
  EXPECT_EQ(second.calls[1000], midi(0x80, 0, 0));
  EXPECT_EQ(second.calls[1100], render(4));
}

// A host that hands over a million events in 100,000 lists of ten before one
// block. Growing to "needed + 32" each time moved the queue on every fourth
// call, about 25,000 times and 1.2e10 entries in all (36 s, the worst call
// 61 ms on the audio thread); geometric growth moves it ten times, each entry
// about once.
TEST_F(EventQueue, ManySmallListsBeforeABlockMoveTheQueueRarely) {
  constexpr int kCalls = 100000;
  constexpr int kPerCall = 10;
  EventList ten;
  for (int k = 0; k < kPerCall; ++k) ten.midi(k, 0x90, k, 1);
  vst::VstEvents* list = ten.get();
  int moves = 0;
  int64_t moved = 0;
  int32_t largestMove = 0;
  for (int call = 0; call < kCalls; ++call) {
    const int32_t capacity = plugin.queueCapacity();
    const int32_t queued = plugin.queuedEventCount();
    plugin.processEvents(list);
    if (plugin.queueCapacity() != capacity) {
      ASSERT_GE(plugin.queueCapacity(), 2 * capacity);
      ASSERT_GE(plugin.queueCapacity(), queued + kPerCall + 32);
      ++moves;
      moved += queued;
      largestMove = std::max(largestMove, queued);
    }
  }
  EXPECT_EQ(plugin.queuedEventCount(), kCalls * kPerCall);
  EXPECT_EQ(moves, 10);  // 1024 doubled ten times holds the million
  EXPECT_LE(moved, 2 * int64_t{kCalls} * kPerCall);
  // The worst call moves what the queue held before its last doubling, once.
  EXPECT_LE(largestMove, plugin.queueCapacity() / 2);
  const std::vector<EngineCall> calls = runBlock(kCalls);
  EXPECT_EQ(
      std::count_if(calls.begin(), calls.end(), [](const EngineCall& c) { return c.kind == 'm'; }),
      kCalls * kPerCall);
}

TEST_F(EventQueue, EventsOfSeveralCallsAreHandledInArrivalOrder) {
  plugin.processEvents(EventList().midi(10, 0x90, 60, 1).get());
  plugin.processEvents(EventList().midi(5, 0x90, 61, 1).get());
  // The second one lies before the first: it is handled at once after it.
  EXPECT_EQ(runBlock(20), (std::vector<EngineCall>{render(10), midi(0x90, 60, 1), midi(0x90, 61, 1),
                                                   render(10)}));
}

}  // namespace
}  // namespace corvane::testing
