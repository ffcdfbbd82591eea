// Who may touch the engine: a process call and a claim never overlap, the
// audio thread skips rather than waits while a claim stands, and a change
// from another thread never costs it a block.
#include "core/engine_access.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "recording_vst.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

TEST(EngineAccess, ProcessCallsAndClaimsNeverOverlap) {
  EngineAccess access;
  int64_t shared = 0;  // plain: a race on it is what TSan would report
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<bool> stop{false};
  int64_t processed = 0, claimed = 0;
  const auto touch = [&] {
    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
    ++shared;
    inside.fetch_sub(1);
  };
  std::thread claimer([&] {
    while (!stop) {
      if (!access.tryClaim()) continue;
      touch();
      ++claimed;
      access.releaseClaim();
    }
  });
  for (int k = 0; k < 200000; ++k) {
    if (!access.enterProcess()) continue;
    touch();
    ++processed;
    access.leaveProcess();
  }
  stop = true;
  claimer.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(shared, processed + claimed);
  EXPECT_GT(processed, 0);
}

TEST(EngineAccess, AClaimMakesTheBlockSilentAndLeavesTheEngineAlone) {
  RecordingVst plugin;
  plugin.resume();
  plugin.processEvents(EventList().midi(3, 0x90, 60, 100).get());
  std::vector<float> left(300, 1.0f), right(300, 1.0f);
  float* outputs[2] = {left.data(), right.data()};
  ASSERT_TRUE(plugin.access.tryClaim());
  plugin.processReplacing(nullptr, outputs, 300);
  EXPECT_TRUE(plugin.calls.empty());
  for (float s : left) ASSERT_EQ(s, 0.0f);
  EXPECT_EQ(plugin.queuedEventCount(), 1) << "the event waits for the next block";
  plugin.access.releaseClaim();
  plugin.processReplacing(nullptr, outputs, 300);
  EXPECT_EQ(plugin.calls, (std::vector<EngineCall>{render(3), midi(0x90, 60, 100), render(297)}));
}

TEST(EngineAccess, NoClaimWhileAProcessCallIsUnderWay) {
  EngineAccess access;
  ASSERT_TRUE(access.enterProcess());
  EXPECT_FALSE(access.tryClaim());
  EXPECT_FALSE(access.claimed());
  access.leaveProcess();
  EXPECT_TRUE(access.tryClaim());
  EXPECT_FALSE(access.enterProcess());
  EXPECT_TRUE(access.claimed()) << "a block that gave way leaves the claim standing";
  access.releaseClaim();
}

// Other threads change parameters and programs all the time while the audio
// thread renders as fast as it can: every block is rendered whole.
TEST(EngineAccess, ChangesFromOtherThreadsCostTheAudioThreadNoBlock) {
  RecordingVst plugin;
  plugin.passToEngine = true;
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  // However long this machine holds the audio thread up, the writers wait
  // for it rather than take the engine as from an idle host.
  plugin.access.setLeastPatience(std::chrono::hours(1));
  std::vector<float> left(256), right(256);
  float* outputs[2] = {left.data(), right.data()};
  // Until its first block no thread is known as the audio thread, and a
  // change made meanwhile may take the engine.
  plugin.processReplacing(nullptr, outputs, 256);
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  std::atomic<int> changes{0};
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&, w] {
      for (int k = 0; !stop; ++k) {
        if (w == 0)
          plugin.setParameter(k % 6, static_cast<float>(k % 100) * 0.01f);
        else
          plugin.setProgram(k % 18);
        changes.fetch_add(1);
      }
    });
  int64_t rendered = 0;
  constexpr int kMinBlocks = 3000;
  constexpr int kMinChanges = 2000;
  int blocks = 0;
  for (; blocks < kMinBlocks || changes.load() < kMinChanges; ++blocks) {
    plugin.calls.clear();
    plugin.processReplacing(nullptr, outputs, 256);
    for (const EngineCall& call : plugin.calls)
      if (call.kind == 'r') rendered += call.a;
  }
  stop = true;
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(rendered, int64_t{blocks} * 256);
}

}  // namespace
}  // namespace corvane::testing
