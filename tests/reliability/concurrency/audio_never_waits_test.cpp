// The audio thread never waits for another thread: not for a change another
// thread is in the middle of (however long that thread is held up), not for a
// read of the editor's state, not for a host that stopped rendering. Its own
// requests are finished by the thread that holds the change, a block or so
// later; other threads' changes land at its next stretch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_host.h"
#include "engine/engine.h"
#include "plugin_harness.h"
#include "shell/quv_vst.h"
#include "tests/support/scratch_folder.h"

namespace corvane {
namespace {

using corvane_fuzz::FuzzHost;
using Clock = std::chrono::steady_clock;

constexpr int32_t kFrames = 256;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class AudioNeverWaits : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin = static_cast<quvVst*>(host.object());
    host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(vst::effMainsChanged, 0, 1);
    host.sendMidi(0x90, 60, 100);
    host.render(kFrames);  // this thread is now the audio thread
  }
  float peak() const {
    float p = 0.0f;
    for (int32_t i = 0; i < kFrames; ++i) p = std::fmax(p, std::fabs(host.left[i]));
    return p;
  }
  FuzzHost host;
  quvVst* plugin = nullptr;
};

// Another thread holds the change token and is held up there (as a
// normal-priority thread is, preempted by the audio thread on its CPU): every
// call of the audio thread returns at once, blocks are rendered, not skipped,
// and what it asked for is done once the other thread lets go.
TEST_F(AudioNeverWaits, ForAChangeHeldUpOnAnotherThread) {
  std::atomic<bool> holding{false}, release{false};
  std::thread stalled([&] {
    while (!plugin->access.tryTakeToken()) std::this_thread::yield();
    holding = true;
    while (!release) std::this_thread::yield();
    plugin->access.releaseToken();
  });
  while (!holding) std::this_thread::yield();

  const Clock::time_point start = Clock::now();
  char text[64];
  std::vector<unsigned char> chunk;
  {
    void* data = nullptr;
    const auto size = host.dispatch(vst::effGetChunk, 1, 0, &data);
    chunk.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
  }
  for (int b = 0; b < 20; ++b) {
    host.effect->setParameter(host.effect, 5, 0.1f * static_cast<float>(b % 10));
    host.effect->getParameter(host.effect, 5);
    host.dispatch(vst::effGetParamDisplay, 5, 0, text);
    host.dispatch(vst::effGetProgramName, 0, 0, text);
    host.render(kFrames);
    EXPECT_GT(peak(), 1e-4f) << "block " << b << " rendered";
  }
  host.dispatch(vst::effSetProgram, 0, 9);
  EXPECT_EQ(host.dispatch(vst::effSetChunk, 1, static_cast<intptr_t>(chunk.size()), chunk.data()),
            static_cast<intptr_t>(chunk.size()));
  // Generous for a loaded machine: waiting for the other thread would take
  // until it is released, which only happens after this check.
  EXPECT_LT(millisecondsSince(start), 2000.0);
  EXPECT_EQ(plugin->currentProgram(), 0) << "handed over, not yet done";

  release = true;
  stalled.join();
  host.render(kFrames);  // the block's end takes up what was handed over
  EXPECT_EQ(plugin->currentProgram(), 9);
  host.dispatch(vst::effGetProgramName, 0, 0, text);
  EXPECT_STREQ(text, "Alto Sax") << "program 0's record, loaded into program 9";
}

// The editor reading its state (the parameter cache) on its thread: the
// audio thread's read-back does not wait for it, and the cache gets the value
// once the editor is done.
TEST_F(AudioNeverWaits, ForTheEditorsRead) {
  plugin->core.paramCache[2] = -1.0f;
  plugin->beginRead();
  const float value = host.effect->getParameter(host.effect, 2);
  EXPECT_EQ(plugin->core.paramCache[2], -1.0f) << "owed while the editor reads";
  plugin->endRead();
  plugin->beginRead();
  EXPECT_EQ(plugin->core.paramCache[2], value);
  plugin->endRead();
}

// A change from another thread while the audio thread renders lands at a
// stretch boundary; the other thread returns once it has, and reads it back.
TEST_F(AudioNeverWaits, ChangesFromOtherThreadsLandAtTheNextStretch) {
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    while (!stop) {
      host.render(kFrames);
      blocks.fetch_add(1);
    }
  });
  // From here this thread is another thread, and the other one the audio
  // thread: this one's block in SetUp is no longer among the latest.
  while (blocks.load() < static_cast<int>(Instrument::kAudioThreadRecentCalls))
    std::this_thread::yield();
  for (int program : {3, 12, 0}) {
    plugin->setProgram(program);
    char name[64];
    plugin->getProgramName(name);
    EXPECT_EQ(plugin->currentProgram(), program);
  }
  plugin->setParameter(4, 1.0f);
  EXPECT_FLOAT_EQ(plugin->getParameter(4), 1.0f);
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 0);
}

// A host that rendered and then stopped calling process (while resumed) still
// has its changes made: the other thread lands them itself once the audio
// thread has been idle for a while.
TEST_F(AudioNeverWaits, AnIdleHostsChangesStillLand) {
  std::thread other([&] {
    const Clock::time_point start = Clock::now();
    plugin->setProgram(12);
    EXPECT_LT(millisecondsSince(start), 1500.0);
  });
  other.join();
  EXPECT_EQ(plugin->currentProgram(), 12);
  EXPECT_EQ(plugin->core.engine->currentProgram, &plugin->core.engine->programs[12]);
}

// Hosts that render on a pool of threads: the next block may run on another
// worker, which may change state right before it (automation, an LV2 run's
// controls). That worker must not wait for a block it would render itself,
// whether it played for this instance before or says it is the audio thread
// as the LV2 and CLAP entries do.
TEST(AudioThreadMoves, AWorkerChangesStateBeforeItsBlockWithoutWaiting) {
  for (const bool announces : {false, true}) {
    SCOPED_TRACE(announces ? "a worker that says so" : "a worker that played before");
    FuzzHost host;
    auto* plugin = static_cast<quvVst*>(host.object());
    host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    host.dispatch(vst::effMainsChanged, 0, 1);
    host.sendMidi(0x90, 60, 100);
    std::atomic<int> turn{0};
    double changeMs = 0.0;
    std::thread first([&] {
      while (turn != 1) std::this_thread::yield();
      for (int b = 0; b < 10; ++b) host.render(kFrames);
      turn = 2;
    });
    std::thread second([&] {
      if (!announces) host.render(kFrames);
      turn = 1;
      while (turn != 2) std::this_thread::yield();
      const Clock::time_point start = Clock::now();
      if (announces) plugin->noteAudioThread();
      host.effect->setParameter(host.effect, 5, 0.3f);
      changeMs = millisecondsSince(start);
      host.render(kFrames);
    });
    first.join();
    second.join();
    // Waiting for itself, it would wait until the host looked idle (20 ms).
    EXPECT_LT(changeMs, 15.0);
    EXPECT_FLOAT_EQ(plugin->getParameter(5), 0.3f);
  }
}

// The worker that rendered the last block reads a value back while the next
// block starts on another worker: the read decides once whether it is on the
// audio thread, and never waits on a flag it took itself.
TEST(AudioThreadMoves, AReadBackAsTheNextBlockStartsElsewhereReturns) {
  FuzzHost host;
  host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  host.dispatch(vst::effMainsChanged, 0, 1);
  std::atomic<int> go{1};
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  const auto worker = [&](int me) {
    while (!stop) {
      while (go.load() != me && !stop) std::this_thread::yield();
      if (stop) break;
      host.render(32);
      go.store(3 - me);
      host.effect->getParameter(host.effect, 2);
      reads.fetch_add(1);
    }
  };
  std::thread a(worker, 1), b(worker, 2);
  const Clock::time_point start = Clock::now();
  long last = -1;
  Clock::time_point moved = start;
  while (millisecondsSince(start) < 1000.0 && millisecondsSince(moved) < 500.0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const long now = reads.load();
    if (now != last) {
      last = now;
      moved = Clock::now();
    }
  }
  if (millisecondsSince(moved) >= 500.0) {
    // A worker spins for ever: joining it would hang the test.
    ADD_FAILURE() << "a worker waits on the editor flag it holds, after " << reads << " reads";
    std::_Exit(1);
  }
  stop = true;
  a.join();
  b.join();
}

// A host that answers the display update after a sound-design load by
// setting a parameter, on the same thread, from within: the load has let
// go of everything by then.
vst::AEffect* answeringEffect = nullptr;

intptr_t hostThatSetsOnUpdate(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == vst::audioMasterVersion) return vst::kVstVersion;
  if (opcode == vst::audioMasterUpdateDisplay && answeringEffect != nullptr)
    answeringEffect->setParameter(answeringEffect, 0, 0.5f);
  return 0;
}

TEST(AudioNeverWaitsReentry, AHostMayChangeStateFromTheDisplayUpdate) {
  quvVst plugin(hostThatSetsOnUpdate);
  answeringEffect = plugin.getAeffect();
  { std::ofstream(testing::scratchPath("debug.txt")) << "1\n2\n3\n"; }
  const std::string modulePath = testing::scratchPath("Corvane.so");
  plugin.core.modulePath = modulePath.c_str();
  std::atomic<bool> done{false};
  std::thread gui([&] {
    quvVst::loadSoundDesignFile(&plugin.core, kTitleControlIndex, kMessageLeftButtonUp,
                                &plugin.core);
    done = true;
  });
  const Clock::time_point start = Clock::now();
  while (!done && millisecondsSince(start) < 3000.0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) {
    ADD_FAILURE() << "the load never returns";
    std::_Exit(1);
  }
  gui.join();
  answeringEffect = nullptr;
  quvVst alone(hostThatSetsOnUpdate);
  alone.setParameter(0, 0.5f);
  EXPECT_FLOAT_EQ(plugin.getParameter(0), alone.getParameter(0));
}

}  // namespace
}  // namespace corvane
