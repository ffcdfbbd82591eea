#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/midi.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;
using testing::noteOff;
using testing::noteOn;

std::array<int, kNumVoices> states(const Engine& engine) {
  std::array<int, kNumVoices> s{};
  for (int v = 0; v < kNumVoices; ++v) s[v] = engine.voices[v].state;
  return s;
}

TEST(VoiceAllocation, EightVoicesInOrderAndTheNinthIsDropped) {
  CoreHolder holder;
  for (int k = 0; k < 9; ++k) noteOn(holder.core, 60 + k, 100);
  for (int v = 0; v < kNumVoices; ++v) {
    EXPECT_EQ(holder.engine().voices[v].note, 60 + v);
    EXPECT_EQ(holder.engine().voices[v].state, kVoiceHeld);
    EXPECT_EQ(holder.engine().voices[v].velocity, 100);
  }
  noteOff(holder.core, 68);  // the dropped note owns no voice
  for (const Voice& voice : holder.engine().voices) EXPECT_EQ(voice.state, kVoiceHeld);
}

TEST(VoiceAllocation, SameNoteRules) {
  {  // An idle voice before the holder is chosen; the holder stays held.
    CoreHolder holder;
    noteOn(holder.core, 50, 100);
    noteOn(holder.core, 51, 100);
    noteOn(holder.core, 60, 100);  // voice 2
    holder.engine().voices[0].state = kVoiceIdle;
    holder.engine().voices[0].note = 0;
    noteOn(holder.core, 60, 100);
    EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(holder.engine().voices[0].note, 60);
    noteOff(holder.core, 60);
    EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{2, 1, 2, 0, 0, 0, 0, 0}));
  }
  {  // A holder met first is released and the note restarts on the next voice.
    CoreHolder holder;
    noteOn(holder.core, 60, 100);
    holder.engine().voices[0].elapsed = 777;
    noteOn(holder.core, 60, 100);
    EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(holder.engine().voices[0].elapsed, 0);
    EXPECT_EQ(holder.engine().voices[1].note, 60);
    // A released voice of the note is passed over, not touched again.
    holder.engine().voices[0].elapsed = 5;
    noteOn(holder.core, 60, 100);
    EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{2, 2, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(holder.engine().voices[0].elapsed, 5);
  }
}

TEST(VoiceAllocation, NoteZeroVelocityZeroAndNonMidiBytesStartNothing) {
  CoreHolder holder;
  noteOn(holder.core, 0, 100);
  EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{}));
  noteOn(holder.core, 64, 90);
  noteOn(holder.core, 64, 0);  // a note off
  EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{2, 0, 0, 0, 0, 0, 0, 0}));
  for (int16_t bad : {int16_t{128}, int16_t{-1}, int16_t{300}}) {
    processMidi(holder.core, 0x90, bad, 100);
    processMidi(holder.core, 0x90, 70, bad);
    processMidi(holder.core, 0x80, bad, 0);
  }
  processMidi(holder.core, 0x91, 70, 100);  // channel bits are the caller's to clear
  processMidi(holder.core, 0xA0, 70, 100);
  EXPECT_EQ(states(holder.engine()), (std::array<int, 8>{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Controllers, VolumeAndExpressionGlideTheGainOnChannelOneOnly) {
  CoreHolder holder;
  Engine& engine = holder.engine();
  holder.core.midiChannels[1].volume = 0.25f;  // what the shell stored for channel 2
  processMidi(holder.core, 0xB0, 7, 32);
  EXPECT_EQ(engine.gainRamp.target, 1.0f);
  EXPECT_EQ(engine.gainRamp.step, 0.0f);

  holder.core.midiChannels[0].volume = 64 * 0.007874016f;
  processMidi(holder.core, 0xB0, 7, 64);
  EXPECT_FLOAT_EQ(engine.gainRamp.target, 64.0f / 127.0f);
  EXPECT_FLOAT_EQ(engine.gainRamp.step, (64.0f / 127.0f - 1.0f) * 20.0f / 44100.0f);
  testing::renderOutput(holder.core, 2204);
  EXPECT_GT(engine.gainRamp.current, engine.gainRamp.target);
  testing::renderOutput(holder.core, 2);  // 2205 samples = 50 ms: on target, stopped
  EXPECT_EQ(engine.gainRamp.current, engine.gainRamp.target);
  EXPECT_EQ(engine.gainRamp.step, 0.0f);

  holder.core.midiChannels[0].expression = 0.5f;
  processMidi(holder.core, 0xB0, 11, 64);
  EXPECT_FLOAT_EQ(engine.gainRamp.target, 32.0f / 127.0f);
}

TEST(Controllers, ModulationAndAttackWriteTheCurrentProgram) {
  struct Case {
    int16_t controller;
    int16_t value;
    int8_t ProgramRecord::*field;
    int expected;
  };
  const Case cases[] = {
      {20, 127, &ProgramRecord::modDepth, 100},    {20, 64, &ProgramRecord::modDepth, 50},
      {20, 0, &ProgramRecord::modDepth, 0},        {21, 0, &ProgramRecord::attackScale, -80},
      {21, 127, &ProgramRecord::attackScale, 100}, {21, 64, &ProgramRecord::attackScale, 11},
  };
  for (const Case& c : cases) {
    CoreHolder holder;
    processMidi(holder.core, 0xB0, c.controller, c.value);
    EXPECT_EQ(holder.program().*c.field, c.expected) << c.controller << " " << c.value;
  }
  // Notes already sounding keep their envelopes; later notes run five times as
  // fast. v is the float just below 0.2 and the product is truncated, so 25 ms
  // becomes 4 ms, not 5.
  CoreHolder holder;
  holder.program().envelopes[0].times[0] = 25;
  noteOn(holder.core, 60, 90);
  EXPECT_EQ(holder.engine().voices[0].envelopes[0].segmentEnds[0], 25000);
  processMidi(holder.core, 0xB0, 21, 0);
  EXPECT_EQ(holder.engine().voices[0].envelopes[0].segmentEnds[0], 25000);
  noteOn(holder.core, 62, 90);
  EXPECT_EQ(holder.engine().voices[1].envelopes[0].segmentEnds[0], 4000);
}

TEST(Controllers, PitchBendFollowsChannelOneOnly) {
  CoreHolder holder;
  Engine& engine = holder.engine();
  holder.core.midiChannels[1].bendFactor = 1.5f;
  processMidi(holder.core, 0xE0, 16383, 0);
  EXPECT_EQ(engine.bendRamp.target, 1.0f);
  EXPECT_EQ(engine.bendRamp.step, 0.0f);
  holder.core.midiChannels[0].bendFactor = 1.09f;
  processMidi(holder.core, 0xE0, 16383, 0);
  EXPECT_FLOAT_EQ(engine.bendRamp.target, 1.09f);
  EXPECT_FLOAT_EQ(engine.bendRamp.step, 0.09f * 20.0f / 44100.0f);
}

TEST(Controllers, WithoutAUsableRateRampsJumpInsteadOfTurningNaN) {
  CoreHolder holder;
  holder.core.sampleRate = 0.0f;
  holder.core.midiChannels[0].volume = 0.5f;
  processMidi(holder.core, 0xB0, 7, 64);
  processMidi(holder.core, 0xE0, 8192, 64);  // target equals current: 0 x inf
  EXPECT_EQ(holder.engine().gainRamp.current, 0.5f);
  EXPECT_EQ(holder.engine().gainRamp.step, 0.0f);
  EXPECT_EQ(holder.engine().bendRamp.current, 1.0f);
  EXPECT_EQ(holder.engine().bendRamp.step, 0.0f);
}

// Times of the first envelopes after a note-on, with "Alto Sax"-like times.
struct PreparedTimes {
  int32_t amplitude[4];
  int32_t pitch[4];
};

PreparedTimes timesAfterNote(int velocity, int8_t velTimeAmount, int8_t attackScale = 0,
                             int8_t sustainStretch = 0) {
  CoreHolder holder;
  ProgramRecord& p = holder.program();
  p.envelopes[0] = testing::envelope(32, 5, {1, 100, 60, 80, 0}, {25, 30, 490, 200}, 80);
  p.envelopes[1] = testing::envelope(32, 5, {75, 100, 99, 101, 95}, {15, 10, 20, 10000}, 70);
  p.velTimeAmount = velTimeAmount;
  p.attackScale = attackScale;
  p.sustainStretch = sustainStretch;
  noteOn(holder.core, 60, velocity);
  PreparedTimes t{};
  const Voice& voice = holder.engine().voices[0];
  int32_t previous[2] = {0, 0};
  for (int j = 0; j < 4; ++j) {
    t.amplitude[j] = (voice.envelopes[0].segmentEnds[j] - previous[0]) / 1000;
    t.pitch[j] = (voice.envelopes[1].segmentEnds[j] - previous[1]) / 1000;
    previous[0] = voice.envelopes[0].segmentEnds[j];
    previous[1] = voice.envelopes[1].segmentEnds[j];
  }
  return t;
}

TEST(VelocityAndTime, VelocityScalesTheMiddleTimes) {
  // Velocity 127 with velTimeAmount 100: A = 2, amplitude halved, pitch doubled.
  PreparedTimes t = timesAfterNote(127, 100);
  EXPECT_EQ(
      (std::array<int32_t, 4>{t.amplitude[0], t.amplitude[1], t.amplitude[2], t.amplitude[3]}),
      (std::array<int32_t, 4>{25, 15, 245, 200}));
  EXPECT_EQ((std::array<int32_t, 4>{t.pitch[0], t.pitch[1], t.pitch[2], t.pitch[3]}),
            (std::array<int32_t, 4>{15, 20, 40, 10000}));
  // Velocity 90: A = 1 whatever the amount.
  for (int8_t amount : {int8_t{0}, int8_t{100}, int8_t{-128}, int8_t{127}}) {
    t = timesAfterNote(90, amount);
    EXPECT_EQ(t.amplitude[1], 30) << int{amount};
    EXPECT_EQ(t.pitch[2], 20) << int{amount};
  }
  // attackScale 100 doubles the first three times; sustainStretch 50 stretches the fourth.
  t = timesAfterNote(90, 100, 100, 50);
  EXPECT_EQ(
      (std::array<int32_t, 4>{t.amplitude[0], t.amplitude[1], t.amplitude[2], t.amplitude[3]}),
      (std::array<int32_t, 4>{50, 60, 980, 300}));
  EXPECT_EQ(t.pitch[3], 10000);
}

TEST(VelocityAndTime, TimeFactorOfZeroGivesFiniteTimes) {
  // velTimeAmount 100 at velocity 45 gives A = 0 exactly.
  CoreHolder holder;
  holder.program().velTimeAmount = 100;
  noteOn(holder.core, 60, 45);
  const Voice& voice = holder.engine().voices[0];
  ASSERT_EQ(voice.state, kVoiceHeld);
  for (int e = 0; e < 2; ++e) {
    for (float inverse : voice.envelopes[e].inverseDurations) EXPECT_TRUE(std::isfinite(inverse));
  }
  // Envelope 0's hold is stretched to the longest time, envelope 1's shrinks to nothing.
  EXPECT_EQ(voice.envelopes[0].segmentEnds[3], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(voice.envelopes[1].segmentEnds[1], voice.envelopes[1].segmentEnds[0]);
  std::vector<float> out = testing::renderOutput(holder.core, 512);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST(VelocityAndTime, PeakLevelsFollowVelocity) {
  struct Case {
    int peak, after, velocity;
    int8_t attackScale;
    int expected;
  };
  const Case cases[] = {
      {100, 60, 127, 0, 100},       // at 127 the peak is c
      {100, 60, 90, 0, 90},         // "Alto Sax" at 90
      {100, 60, 1, 0, 68},          // towards the level after it by 0.8 x 126/127
      {100, 60, 127, 100, 127},     // c limited to 127
      {-128, 127, 1, 100, 21},      // c = -383, pulled most of the way up to 127
      {-128, 127, 127, 127, -128},  // c = -451: clamped into the byte
  };
  for (const Case& c : cases) {
    CoreHolder holder;
    ProgramRecord& p = holder.program();
    p.attackScale = c.attackScale;
    p.envelopes[0].levels[1] = static_cast<int8_t>(c.peak);
    p.envelopes[0].levels[2] = static_cast<int8_t>(c.after);
    p.envelopes[2].levels[1] = static_cast<int8_t>(c.peak);
    p.envelopes[2].levels[2] = static_cast<int8_t>(c.after);
    p.envelopes[1].levels[1] = 55;
    noteOn(holder.core, 60, c.velocity);
    const Voice& voice = holder.engine().voices[0];
    EXPECT_FLOAT_EQ(voice.envelopes[0].levels[1], c.expected * 0.01f)
        << c.peak << "/" << c.velocity;
    EXPECT_FLOAT_EQ(voice.envelopes[2].levels[1], c.expected * 0.01f)
        << c.peak << "/" << c.velocity;
    EXPECT_FLOAT_EQ(voice.envelopes[1].levels[1], 0.55f);  // pitch peaks are not scaled
  }
}

TEST(VoiceLfo, RateFollowsTheKeyAndTheProgram) {
  struct Case {
    int note;
    int8_t lfoRate;
    float hertz;
  };
  // In hertz: 0.2 x rate at the centre key (64), plus (n - 64) / 63 of 0.04 x
  // rate above it and (n - 64) / n of it below, so that the lowest keys run
  // fast and backwards.
  const Case cases[] = {
      {64, 50, 10.0f},       // the centre
      {64, -104, -20.8f},    // a negative rate runs backwards
      {65, 50, 10.031746f},  // 10 + 2 / 63
      {127, 50, 12.0f},      // 10 + 2 x 63 / 63
      {63, 50, 9.968254f},   // 10 - 2 / 63
      {32, 50, 8.0f},        // 10 - 2 x 32 / 32
      {16, 50, 4.0f},        // 10 - 2 x 48 / 16
      {1, 50, -116.0f},      // 10 - 2 x 63
  };

  for (const Case& c : cases) {
    CoreHolder holder;
    holder.program().lfoRate = c.lfoRate;
    holder.engine().voiceLfo[0].phase = 7.0f;
    noteOn(holder.core, c.note, 100);
    const VoiceLfo& lfo = holder.engine().voiceLfo[0];
    EXPECT_EQ(lfo.phase, 0.0f);
    EXPECT_NEAR(lfo.step * 44100.0f / 441.0f, c.hertz, 1e-4f) << c.note;
  }
}

}  // namespace
}  // namespace corvane
