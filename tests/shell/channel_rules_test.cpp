// What each MIDI message does to its channel record before it reaches the
// engine, and what reaches the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recording_vst.h"
#include "support/vst_events.h"

namespace corvane::testing {
namespace {

using Calls = std::vector<EngineCall>;

class ChannelRules : public ::testing::Test {
 protected:
  void SetUp() override { plugin.resume(); }

  // Sends the messages at position 0 of a one-sample block; returns the MIDI
  // calls that reached the engine.
  Calls send(EventList events) {
    plugin.calls.clear();
    plugin.processEvents(events.get());
    float left = 0.0f, right = 0.0f;
    float* outputs[2] = {&left, &right};
    plugin.processReplacing(nullptr, outputs, 1);
    Calls midiCalls;
    for (const EngineCall& call : plugin.calls)
      if (call.kind == 'm') midiCalls.push_back(call);
    return midiCalls;
  }
  Calls send(int status, int data1, int data2) {
    return send(EventList().midi(0, status, data1, data2));
  }
  MidiChannelState& channel(int number) { return plugin.core.midiChannels[number - 1]; }

  RecordingVst plugin;
};

TEST_F(ChannelRules, PanSetsTheTwoOutputGains) {
  const struct {
    int value;
    float first, second;
  } cases[] = {{0, 1.0f, 0.0f},
               {62, 1.0f, 1.0038096f},
               {63, 1.0f, 1.0f},
               {64, 0.984375f, 1.0f},
               {127, 0.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(send(0xB0, 10, c.value), Calls{midi(0xB0, 10, c.value)});
    EXPECT_FLOAT_EQ(channel(1).firstOutputGain, c.first);
    EXPECT_FLOAT_EQ(channel(1).secondOutputGain, c.second);
  }
}

TEST_F(ChannelRules, VolumeAndExpressionAreSevenBitFractions) {
  send(EventList().midi(0, 0xB4, 7, 127).midi(0, 0xB4, 11, 0));
  EXPECT_FLOAT_EQ(channel(5).volume, 1.0f);
  EXPECT_FLOAT_EQ(channel(5).expression, 0.0f);
  send(EventList().midi(0, 0xB4, 7, 64).midi(0, 0xB4, 11, 32));
  EXPECT_FLOAT_EQ(channel(5).volume, 64.0f / 127.0f);
  EXPECT_FLOAT_EQ(channel(5).expression, 32.0f / 127.0f);
  EXPECT_FLOAT_EQ(channel(1).volume, 1.0f);  // other channels untouched
}

TEST_F(ChannelRules, PitchBendMovesLinearlyThroughTheRange) {
  // Channel 2 keeps the default range 2.0 (channel 1 starts at 1.09).
  ASSERT_FLOAT_EQ(channel(2).bendRange, 2.0f);
  const struct {
    int bend;
    float factor;
  } cases[] = {{0, 0.5f}, {4096, 0.75f}, {8192, 1.0f}, {16383, 1.9998779f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bend);
    const int lsb = c.bend & 0x7F, msb = c.bend >> 7;
    // The engine gets the whole 14-bit value in place of the first data byte.
    EXPECT_EQ(send(0xE1, lsb, msb), Calls{midi(0xE0, c.bend, msb)});
    EXPECT_FLOAT_EQ(channel(2).bendFactor, c.factor);
  }
  send(0xE0, 0, 0);
  EXPECT_FLOAT_EQ(channel(1).bendFactor, 1.0f / 1.09f);
}

TEST_F(ChannelRules, BendWithAZeroRangeStaysFinite) {
  channel(3).bendRange = 0.0f;
  send(0xE2, 0, 0);
  EXPECT_FLOAT_EQ(channel(3).bendFactor, 1.0f);
}

TEST_F(ChannelRules, DataEntrySetsBendRangeOnlyForParameterZero) {
  // Both bytes of the parameter number decide: 0/0 is the bend sensitivity,
  // any other number (1/0 differs only in its high byte) leaves the default.
  const struct {
    int msb, lsb, semitones;
    float range;
  } cases[] = {
      {0, 0, 7, 1.4983071f},  // seven semitones
      {0, 0, 24, 4.0f},       // two octaves
      {0, 1, 7, 2.0f},        // fine tuning
      {1, 0, 7, 2.0f},        // the same low byte
      {127, 0, 7, 2.0f},      // the highest high byte
      {127, 127, 7, 2.0f},    // the null parameter
  };
  int number = 2;  // a fresh channel for each case (channel 1 starts at another range)
  for (const auto& c : cases) {
    const int status = 0xB0 | (number - 1);
    send(EventList()
             .midi(0, status, 101, c.msb)
             .midi(0, status, 100, c.lsb)
             .midi(0, status, 6, c.semitones));
    EXPECT_FLOAT_EQ(channel(number).bendRange, c.range) << c.msb << "/" << c.lsb;
    EXPECT_EQ(channel(number).rpnMsb, c.msb);
    EXPECT_EQ(channel(number).rpnLsb, c.lsb);
    ++number;
  }
  // Never-touched parameter numbers count as 0/0 too.
  send(0xB0 | (number - 1), 6, 0);
  EXPECT_FLOAT_EQ(channel(number).bendRange, 1.0f);
}

TEST_F(ChannelRules, AllNotesOffReleasesOnlyItsChannelsHeldNotes) {
  send(EventList()
           .midi(0, 0x91, 64, 90)
           .midi(0, 0x91, 60, 80)
           .midi(0, 0x90, 67, 70)
           .midi(0, 0x91, 62, 50)
           .midi(0, 0x91, 62, 0)  // a velocity-0 note on is a release
           .midi(0, 0x91, 65, 40)
           .midi(0, 0x81, 65, 0));
  EXPECT_EQ(channel(2).noteVelocity[60], 80);
  EXPECT_EQ(channel(2).noteVelocity[62], 0);
  EXPECT_EQ(channel(2).noteVelocity[65], 0);

  for (int controller : {123, 120}) {
    SCOPED_TRACE(controller);
    if (controller == 120) send(EventList().midi(0, 0x91, 64, 90).midi(0, 0x91, 60, 80));
    EXPECT_EQ(send(0xB1, controller, 0),
              (Calls{midi(0x80, 60, 0), midi(0x80, 64, 0), midi(0xB0, controller, 0)}));
    EXPECT_EQ(channel(2).noteVelocity[60], 0);
    EXPECT_EQ(channel(2).noteVelocity[64], 0);
    EXPECT_EQ(channel(1).noteVelocity[67], 70);
  }
}

TEST_F(ChannelRules, OtherMessagesPassWithoutChangingTheRecord) {
  const MidiChannelState before = channel(1);
  auto unchanged = [&] {
    const MidiChannelState& now = channel(1);
    return std::memcmp(before.noteVelocity, now.noteVelocity, sizeof before.noteVelocity) == 0 &&
           before.volume == now.volume && before.expression == now.expression &&
           before.firstOutputGain == now.firstOutputGain &&
           before.secondOutputGain == now.secondOutputGain && before.bendFactor == now.bendFactor &&
           before.bendRange == now.bendRange && before.rpnLsb == now.rpnLsb &&
           before.rpnMsb == now.rpnMsb;
  };
  EXPECT_EQ(send(0xB0, 20, 99), Calls{midi(0xB0, 20, 99)});
  EXPECT_EQ(send(0xC0, 5, 0), Calls{midi(0xC0, 5, 0)});
  EXPECT_EQ(send(0xA0, 60, 10), Calls{midi(0xA0, 60, 10)});
  // A byte below 0x80 in the status place with high bits 0 goes nowhere.
  EXPECT_EQ(send(0x05, 60, 10), Calls{});
  EXPECT_TRUE(unchanged());
}

}  // namespace
}  // namespace corvane::testing
