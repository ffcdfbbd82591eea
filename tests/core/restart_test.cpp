// What formats that restart an instrument ask of the core: a reset that
// sounds as a new instance, a rate change that keeps the live filters a host
// moved, program selections at frames and together with a loaded bank, and
// the end of a note's sound.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/instrument.h"
#include "dsp/parameters.h"
#include "engine/engine.h"

namespace corvane {
namespace {

constexpr int32_t kBlock = 256;

class TestInstrument : public Instrument {
 public:
  explicit TestInstrument(float rate = 44100.0f) : Instrument(false) {
    markReady();
    prepare(rate);
    resumeProcessing();
  }
  void noteToHost(HostNote, int32_t, float) override {}
  std::vector<float> run(int blocks) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      float left[kBlock] = {}, right[kBlock] = {};
      float* outputs[2] = {left, right};
      process(outputs, kBlock);
      out.insert(out.end(), left, left + kBlock);
      out.insert(out.end(), right, right + kBlock);
    }
    return out;
  }
  // A chord with an expression swell (the gain follows channel 1's volume
  // times its expression), then its release half-way through the blocks.
  std::vector<float> phrase(int blocks = 40) {
    queueMidi(0, 0xB0, 11, 100);
    queueNote(0, true, 0, 57, 110);
    queueNote(3, true, 1, 64, 90);
    queueNote(7, true, 0, 69, 70);
    std::vector<float> out = run(blocks / 2);
    queueMidi(0, 0xB0, 123, 0);
    queueMidi(0, 0xB1, 123, 0);
    const std::vector<float> rest = run(blocks - blocks / 2);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
  }
  char text[kHostTextSize];
  float value(int32_t index) { return readValue(index, text); }
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(Restart, ResetSoundsAsANewInstance) {
  for (int32_t program : {0, 3, 12}) {
    SCOPED_TRACE(program);
    TestInstrument fresh, used;
    fresh.selectProgram(program);
    used.selectProgram(program);
    // Notes held, controllers moved, delay lines and the ensemble full.
    used.queueMidi(0, 0xB0, 7, 30);
    used.queueMidi(0, 0xE0, 0, 90);
    used.queueNote(0, true, 0, 50, 127);
    used.run(30);
    used.resetSound();
    EXPECT_FALSE(used.noteSounding(50));
    EXPECT_TRUE(sameBits(used.phrase(), fresh.phrase()));
  }
}

TEST(Restart, ARateChangeKeepsOnlyTheLiveFiltersAHostMoved) {
  TestInstrument moved, untouched;
  moved.setParameter(kParamHighPass, 0.3f);
  moved.setParameter(kParamLowPass, 0.2f);
  const float highPass = moved.value(kParamHighPass), lowPass = moved.value(kParamLowPass);
  // At 22.05 kHz the low-pass setting (5600 Hz) still fits; the program's
  // filters of the untouched instance are clamped there, which is no move.
  for (float rate : {96000.0f, 22050.0f, 48000.0f}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(moved.prepare(rate, true));
    ASSERT_TRUE(untouched.prepare(rate, true));
    EXPECT_EQ(moved.value(kParamHighPass), highPass);
    EXPECT_EQ(moved.value(kParamLowPass), lowPass);
    TestInstrument fresh(rate);
    EXPECT_EQ(untouched.value(kParamLowPass), fresh.value(kParamLowPass));
    EXPECT_EQ(untouched.value(kParamHighPass), fresh.value(kParamHighPass));
  }
  // Without the flag, the set-up puts them back to the program's.
  ASSERT_TRUE(moved.prepare(44100.0f));
  TestInstrument fresh;
  EXPECT_EQ(moved.value(kParamHighPass), fresh.value(kParamHighPass));
}

TEST(Restart, AQueuedProgramActsFromItsFrame) {
  TestInstrument queued, split;
  for (Instrument* i : {static_cast<Instrument*>(&queued), static_cast<Instrument*>(&split)})
    i->queueNote(0, true, 0, 60, 100);
  queued.run(2);
  split.run(2);
  ASSERT_TRUE(queued.queueProgram(100, 12));
  queued.queueNote(100, true, 0, 64, 100);
  const std::vector<float> a = queued.run(4);
  float left[kBlock] = {}, right[kBlock] = {};
  float* outputs[2] = {left, right};
  split.process(outputs, 100);
  split.selectProgram(12);
  split.queueNote(0, true, 0, 64, 100);
  float* rest[2] = {left + 100, right + 100};
  split.process(rest, kBlock - 100);
  std::vector<float> b(left, left + kBlock);
  b.insert(b.end(), right, right + kBlock);
  const std::vector<float> more = split.run(3);
  b.insert(b.end(), more.begin(), more.end());
  EXPECT_TRUE(sameBits(a, b));
  EXPECT_EQ(queued.currentProgram(), 12);
  EXPECT_TRUE(queued.queueProgram(0, 20)) << "taken, and ignored";
  queued.run(1);
  EXPECT_EQ(queued.currentProgram(), 12);
}

// A bank with a program to select sounds as that program selected and then
// the bank loaded over it (trailer filters included), in one step.
TEST(Restart, ABankLoadedWithItsProgram) {
  TestInstrument source;
  source.selectProgram(9);
  source.setParameter(kParamLowPass, 0.25f);
  std::vector<unsigned char> bank(static_cast<size_t>(source.stateSize(StateKind::bank)));
  ASSERT_EQ(source.saveState(StateKind::bank, bank.data(), static_cast<int32_t>(bank.size())),
            static_cast<int32_t>(bank.size()));
  TestInstrument together, apart;
  ASSERT_GT(together.loadState(StateKind::bank, bank.data(), static_cast<int32_t>(bank.size()), 9),
            0);
  apart.selectProgram(9);
  ASSERT_GT(apart.loadState(StateKind::bank, bank.data(), static_cast<int32_t>(bank.size())), 0);
  EXPECT_EQ(together.currentProgram(), 9);
  EXPECT_EQ(together.value(kParamLowPass), source.value(kParamLowPass));
  EXPECT_TRUE(sameBits(together.phrase(), apart.phrase()));
  // A refused bank selects nothing.
  TestInstrument refusing;
  bank[36] ^= 1;  // the first record's size
  EXPECT_EQ(refusing.loadState(StateKind::bank, bank.data(), static_cast<int32_t>(bank.size()), 5),
            0);
  EXPECT_EQ(refusing.currentProgram(), 0);
}

TEST(Restart, ANoteSoundsUntilItsReleaseEnds) {
  TestInstrument instrument;
  instrument.queueNote(0, true, 0, 62, 100);
  instrument.run(1);
  EXPECT_TRUE(instrument.noteSounding(62));
  EXPECT_FALSE(instrument.noteSounding(63));
  instrument.queueNote(0, false, 0, 62, 0);
  instrument.run(1);
  EXPECT_TRUE(instrument.noteSounding(62)) << "its release still sounds";
  for (int k = 0; k < 2000 && instrument.noteSounding(62); ++k) instrument.run(1);
  EXPECT_FALSE(instrument.noteSounding(62));
  EXPECT_FALSE(instrument.noteSounding(0)) << "idle voices hold note 0";
}

}  // namespace
}  // namespace corvane
