// The update handshake between the audio thread and engine changes made on
// other threads: exclusion under stress, skipping, waiting, never blocking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/parameters.h"
#include "recording_vst.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Counts every engine call the audio thread makes and every change made under
// the gate, and notes each time the two meet.
class GuardedVst : public quvVst {
 public:
  GuardedVst() : quvVst(&hostAnswering2400) {}

  std::atomic<int> inEngine{0};
  std::atomic<int> editing{0};
  std::atomic<int> overlaps{0};
  std::atomic<int64_t> engineCalls{0};
  int64_t sharedState = 0;  // plain: a race on it is what TSan would report

  void change(int32_t index, float value) {
    EditScope edit(gate);
    if (editing.fetch_add(1) != 0) overlaps.fetch_add(1);
    if (inEngine.load() != 0) overlaps.fetch_add(1);
    ++sharedState;
    applyParameter(core, index, value);
    editing.fetch_sub(1);
  }

 protected:
  void enter() {
    inEngine.fetch_add(1);
    if (editing.load() != 0) overlaps.fetch_add(1);
    ++sharedState;
    engineCalls.fetch_add(1);
  }
  void renderStretch(float** outputs, int32_t frames) override {
    enter();
    quvVst::renderStretch(outputs, frames);
    inEngine.fetch_sub(1);
  }
  void deliverMidi(int32_t status, int16_t data1, int16_t data2) override {
    enter();
    quvVst::deliverMidi(status, data1, data2);
    inEngine.fetch_sub(1);
  }
};

TEST(UpdateGate, EngineCallsAndChangesNeverOverlap) {
  GuardedVst plugin;
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  constexpr int kWriters = 2;
  constexpr int kChangesPerWriter = 3000;
  constexpr int64_t kMinBlocks = 2000;  // both sides keep going until each has done its share
  std::atomic<int> writersDone{0};
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> changes{0};

  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int k = 0; k < kChangesPerWriter || blocks.load() < kMinBlocks; ++k) {
        plugin.change((k + w) % 6, static_cast<float>(k % 100) * 0.01f);
        changes.fetch_add(1);
        if (k % 8 == 0) std::this_thread::yield();
      }
      writersDone.fetch_add(1);
    });

  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    float* outputs[2] = {left.data(), right.data()};
    EventList events;
    events.midi(0, 0x90, 60, 100).midi(50, 0xE0, 0, 80).midi(100, 0x90, 64, 90);
    events.midi(150, 0x80, 60, 0).midi(200, 0x80, 64, 0).midi(255, 0xB0, 7, 100);
    vst::VstEvents* block = events.get();
    while (writersDone.load() < kWriters || blocks.load() < kMinBlocks) {
      plugin.processEvents(block);
      plugin.processReplacing(nullptr, outputs, 256);
      blocks.fetch_add(1);
    }
  });
  for (std::thread& t : writers) t.join();
  audio.join();

  RecordProperty("blocks", static_cast<int>(blocks.load()));
  RecordProperty("changes", static_cast<int>(changes.load()));
  RecordProperty("engineCalls", static_cast<int>(plugin.engineCalls.load()));
  EXPECT_EQ(plugin.overlaps.load(), 0);
  EXPECT_EQ(plugin.sharedState, changes.load() + plugin.engineCalls.load());
  EXPECT_GE(blocks.load(), kMinBlocks);
  EXPECT_GE(changes.load(), kWriters * kChangesPerWriter);
  EXPECT_FALSE(plugin.gate.editPending());
  EXPECT_FALSE(plugin.gate.renderBusy());
}

// Reads never make the audio thread skip, only wait; back-to-back reads (a
// host polling every parameter) must not keep it waiting: a render that is
// waiting goes in before the next read.
TEST(UpdateGate, WaitingRenderGoesBeforeTheNextRead) {
  UpdateGate gate;
  std::atomic<bool> entered{false};
  gate.beginHold();
  std::thread audio([&] {
    gate.enterRender();  // waits for the read in progress
    entered.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    gate.leaveRender();
  });
  // Hand over to the next read only once the audio thread is queued: a fixed
  // sleep is not enough on a loaded machine, where the thread may not have run.
  while (!gate.renderWaiting()) std::this_thread::yield();
  EXPECT_FALSE(entered.load());
  gate.endHold();
  gate.beginHold();
  EXPECT_TRUE(entered.load());  // the render went first, and has finished
  EXPECT_FALSE(gate.renderBusy());
  gate.endHold();
  audio.join();
}

TEST(UpdateGate, HeldChangeDoesNotBlockTheAudioThread) {
  RecordingVst plugin;
  plugin.resume();
  std::atomic<bool> held{false}, blocksDone{false};
  std::thread editor([&] {
    plugin.gate.beginEdit();
    held.store(true);
    // Holds the change until the audio thread is through (or gives up).
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!blocksDone.load() && Clock::now() < deadline) std::this_thread::yield();
    plugin.gate.endEdit();
  });
  while (!held.load()) std::this_thread::yield();

  std::vector<float> left(512, 1.0f), right(512, 1.0f);
  float* outputs[2] = {left.data(), right.data()};
  bool finishedWhileHeld = true;
  for (int k = 0; k < 200; ++k) {
    plugin.processReplacing(nullptr, outputs, 512);
    finishedWhileHeld = finishedWhileHeld && plugin.gate.editPending();
  }
  blocksDone.store(true);
  editor.join();

  EXPECT_TRUE(finishedWhileHeld);
  EXPECT_TRUE(plugin.calls.empty());  // skipped: the engine was not touched
  for (float s : left) ASSERT_EQ(s, 0.0f);
}

// The audio thread waits for a change in progress before handing over an event,
// and the change waits for a render in progress.
class TimedVst : public RecordingVst {
 public:
  std::atomic<bool>* changeFinished = nullptr;
  bool deliveredAfterChange = false;

 protected:
  void deliverMidi(int32_t status, int16_t data1, int16_t data2) override {
    deliveredAfterChange = changeFinished->load();
    RecordingVst::deliverMidi(status, data1, data2);
  }
};

TEST(UpdateGate, EventWaitsForTheChangeInProgress) {
  TimedVst plugin;
  plugin.resume();
  std::atomic<bool> held{false}, finished{false};
  plugin.changeFinished = &finished;
  plugin.processEvents(EventList().midi(0, 0x90, 60, 100).get());
  std::thread editor([&] {
    plugin.gate.beginEdit();
    held.store(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    finished.store(true);
    plugin.gate.endEdit();
  });
  while (!held.load()) std::this_thread::yield();
  float l[64], r[64];
  float* outputs[2] = {l, r};
  plugin.processReplacing(nullptr, outputs, 64);
  editor.join();
  EXPECT_TRUE(plugin.deliveredAfterChange);
  ASSERT_FALSE(plugin.calls.empty());
  EXPECT_EQ(plugin.calls.front(), midi(0x90, 60, 100));
}

TEST(UpdateGate, ChangeWaitsForTheRenderInProgress) {
  UpdateGate gate;
  gate.enterRender();
  std::atomic<bool> changing{false};
  std::thread editor([&] {
    EditScope edit(gate);
    changing.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(changing.load());
  EXPECT_TRUE(gate.editPending());
  gate.leaveRender();
  editor.join();
  EXPECT_TRUE(changing.load());
  EXPECT_FALSE(gate.editPending());
}

}  // namespace
}  // namespace corvane::testing
