// The audio thread's other promise: it never waits for, yields to or sleeps
// for another thread. The wait hooks (wait_hooks.h) count every call that can
// block or sleep on the thread that makes it.
//
// To show a case, run the audio thread's part on the test's thread through
// renderBeside, with the other threads' work beside it, and expect no counted
// call: EXPECT_EQ(renderBeside(plugin, blocks, {poller}).total(), 0).
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/chunk_trailer.h"
#include "dsp/parameters.h"
#include "engine/engine.h"
#include "engine/sound_kernels.h"
#include "recording_vst.h"
#include "support/kernel_test_name.h"
#include "support/vst_events.h"
#include "wait_hooks.h"

namespace corvane::testing {
namespace {

// Work for a thread beside the audio thread: it runs until `done` is set.
using Beside = std::function<void(const std::atomic<bool>& done)>;

// A block's worth of notes, controllers and bends.
EventList busyBlock(int32_t frames) {
  EventList events;
  for (int k = 0; k < 16; ++k) {
    const int32_t at = (k * 53) % frames;
    events.midi(at, 0x90, 40 + k, 100);
    events.midi(at, 0xB0, 11, 120 - k);
    events.midi(at, 0xE0, k * 5, 64 - k);
    events.midi(at, 0x80, 40 + (k + 7) % 16, 0);
  }
  return events;
}

// The audio thread's part on this thread: `blocks` blocks of events and
// audio, with the host's audio-thread calls between them (automation of
// every parameter, a program selection now and then, a program chunk
// restored, whole or damaged), while each of `others` runs on a thread of its
// own. The calls counted on this thread.
WaitCounts renderBeside(quvVst& plugin, int blocks, const std::vector<Beside>& others) {
  constexpr int32_t kFrames = 256;
  std::vector<unsigned char> chunk;
  {
    void* data = nullptr;
    const int32_t size = plugin.getChunk(&data, true);
    const auto* bytes = static_cast<const unsigned char*>(data);
    chunk.assign(bytes, bytes + size);
  }
  std::vector<unsigned char> damaged = chunk;
  // Past the header: the record is taken, and applied with a wrong field.
  for (size_t k = 64; k < damaged.size(); k += 97) damaged[k] ^= 0xA5;
  std::vector<float> left(kFrames), right(kFrames);
  float* outputs[2] = {left.data(), right.data()};
  EventList events = busyBlock(kFrames);
  vst::VstEvents* block = events.get();
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (const Beside& work : others) threads.emplace_back([&work, &done] { work(done); });

  WaitCounts counts;
  {
    const WaitCallCounter counter;
    for (int b = 0; b < blocks; ++b) {
      plugin.processEvents(block);
      plugin.processReplacing(nullptr, outputs, kFrames);
      plugin.setParameter(b % kNumParameters, static_cast<float>(b % 7) / 6.0f);
      if (b % 16 == 15) plugin.setProgram(b / 16 % kNumPrograms);
      if (b % 32 == 7) {
        std::vector<unsigned char>& restored = b % 64 == 7 ? chunk : damaged;
        plugin.setChunk(restored.data(), static_cast<int32_t>(restored.size()), true);
      }
    }
    counts = counter.counts();
  }
  done.store(true);
  for (std::thread& thread : threads) thread.join();
  return counts;
}

// The hooks must see each kind of call they claim to count, or a zero below
// would prove nothing.
TEST(WaitHooks, CountEveryKindOfBlockingCallOnTheThreadThatMakesIt) {
  if (!waitHooksActive()) GTEST_SKIP() << "the sanitizer's runtime interposes these calls here";
  std::mutex mutex;
  std::condition_variable condition;
  const struct {
    const char* what;
    WaitCall kind;
    std::function<void()> call;
  } cases[] = {
      {"sched_yield", WaitCall::yield, [] { sched_yield(); }},
      {"this_thread::yield", WaitCall::yield, [] { std::this_thread::yield(); }},
      {"this_thread::sleep_for", WaitCall::sleep,
       [] { std::this_thread::sleep_for(std::chrono::microseconds(1)); }},
      {"usleep", WaitCall::sleep, [] { usleep(1); }},
      {"mutex lock", WaitCall::mutex, [&] { const std::lock_guard<std::mutex> hold(mutex); }},
      {"condition wait_for", WaitCall::condition,
       [&] {
         std::unique_lock<std::mutex> hold(mutex);
         condition.wait_for(hold, std::chrono::microseconds(1));
       }},
      {"futex wait", WaitCall::futex,
       [] {
         int word = 0;  // not the value the wait expects: it returns at once
         syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0);
       }},
      {"join", WaitCall::join, [] { std::thread([] {}).join(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WaitCallCounter counter;
    c.call();
    EXPECT_GE(counter.counts().of(c.kind), 1) << counter.counts().describe();
  }
  // Counted only on the thread that makes the call.
  const WaitCallCounter counter;
  std::thread([] {
    sched_yield();
    usleep(1);
  }).join();
  EXPECT_EQ(counter.counts().of(WaitCall::yield), 0);
  EXPECT_EQ(counter.counts().of(WaitCall::sleep), 0);
}

class NoWaitOfKernel : public ::testing::TestWithParam<int> {};

// With no other thread touching the plug-in, nothing the audio thread does
// (blocks full of events, automation, program selections) blocks or sleeps.
TEST_P(NoWaitOfKernel, AudioThreadAloneMakesNoCallThatCanBlockOrSleep) {
  if (!waitHooksActive()) GTEST_SKIP() << "the sanitizer's runtime interposes these calls here";
  const SoundKernels* kernels = kernelAt(GetParam());
  if (kernels == nullptr) GTEST_SKIP() << "this processor cannot run the kernel";
  quvVst plugin(&hostAnswering2400);
  plugin.core.engine->kernels = kernels;
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  const WaitCounts counts = renderBeside(plugin, 200, {});
  EXPECT_EQ(counts.total(), 0) << counts.describe();
}

INSTANTIATE_TEST_SUITE_P(NoWait, NoWaitOfKernel, ::testing::Range(0, kKernelCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return kernelTestName(info.param);
                         });

// What another thread may already do beside the audio thread without making
// it wait: the calls that touch no engine state (names, labels, texts).
TEST(NoWait, AudioThreadBesideReadersOfFixedTextsMakesNoCallThatCanBlockOrSleep) {
  if (!waitHooksActive()) GTEST_SKIP() << "the sanitizer's runtime interposes these calls here";
  quvVst plugin(&hostAnswering2400);
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  const Beside namesAndLabels = [&plugin](const std::atomic<bool>& done) {
    char text[64];
    while (!done.load()) {
      for (int32_t i = 0; i < kNumParameters; ++i) {
        plugin.getParameterName(i, text);
        plugin.getParameterLabel(i, text);
      }
      plugin.getEffectName(text);
      plugin.getVendorString(text);
    }
  };
  const WaitCounts counts = renderBeside(plugin, 200, {namesAndLabels, namesAndLabels});
  EXPECT_EQ(counts.total(), 0) << counts.describe();
}

// Whatever other threads do at the same time (poll every read-back, hold the
// editor's state for a paint, move parameters, select programs, load chunks
// whole and damaged), the audio thread's blocks and its own host calls make
// no call that can block or sleep: they take other threads' changes at their
// stretches and hand their own to whoever is mid-change.
TEST(NoWait, AudioThreadBesideEveryOtherThreadsWorkMakesNoCallThatCanBlockOrSleep) {
  if (!waitHooksActive()) GTEST_SKIP() << "the sanitizer's runtime interposes these calls here";
  quvVst plugin(&hostAnswering2400);
  plugin.setSampleRate(44100.0f);
  plugin.resume();
  std::vector<unsigned char> bank(kBankChunkBytes);
  {
    void* data = nullptr;
    ASSERT_EQ(plugin.getChunk(&data, false), kBankChunkBytes);
    std::memcpy(bank.data(), data, bank.size());
  }
  const Beside poller = [&plugin](const std::atomic<bool>& done) {
    char text[64];
    for (int32_t i = 0; !done.load(); i = (i + 1) % kNumParameters) {
      plugin.getParameter(i);
      plugin.getParameterDisplay(i, text);
      plugin.getProgramName(text);
      plugin.getProgramNameIndexed(0, i, text);
    }
  };
  const Beside editor = [&plugin](const std::atomic<bool>& done) {
    while (!done.load()) {
      plugin.beginRead();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      plugin.endRead();
    }
  };
  const Beside mover = [&plugin](const std::atomic<bool>& done) {
    for (int k = 0; !done.load(); ++k) {
      plugin.setParameter(k % kNumParameters, static_cast<float>(k % 11) / 10.0f);
      if (k % 5 == 0) plugin.setProgram(k / 5 % 18);
    }
  };
  const Beside loader = [&plugin, &bank](const std::atomic<bool>& done) {
    std::vector<unsigned char> damaged = bank;
    for (int k = 0; !done.load(); ++k) {
      damaged[static_cast<size_t>(k * 131) % damaged.size()] ^= 0x5A;
      std::vector<unsigned char>& chunk = k % 2 == 0 ? bank : damaged;
      plugin.setChunk(chunk.data(), static_cast<int32_t>(chunk.size()), false);
      void* data = nullptr;
      plugin.getChunk(&data, k % 3 == 0);
    }
  };
  const WaitCounts counts = renderBeside(plugin, 300, {poller, editor, mover, loader});
  EXPECT_EQ(counts.total(), 0) << counts.describe();
}

}  // namespace
}  // namespace corvane::testing
