// The instrument as a format adapter reaches it: events queued at frames,
// parameters by index with their texts, state into the caller's buffers.
#include "core/instrument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/chunk_trailer.h"
#include "engine/parameter_table.h"

namespace corvane {
namespace {

constexpr int32_t kFrames = 256;

// An adapter that tells no host anything.
class QuietInstrument : public Instrument {
 public:
  QuietInstrument() : Instrument(false) {
    markReady();
    prepare(44100.0f);
    resumeProcessing();
  }
  void noteToHost(HostNote, int32_t, float) override {}

  // Runs blocks of kFrames and returns both outputs of every block,
  // interleaved; the first block runs afterSplit after `split` of its frames.
  std::vector<float> run(int blocks, int32_t split = 0) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      float left[kFrames] = {}, right[kFrames] = {};
      float* outputs[2] = {left, right};
      if (split > 0 && split < kFrames) {
        process(outputs, split);
        afterSplit();
        float* rest[2] = {left + split, right + split};
        process(rest, kFrames - split);
      } else {
        if (split <= 0) afterSplit();
        process(outputs, kFrames);
        if (split >= kFrames) afterSplit();
      }
      afterSplit = [] {};
      for (int32_t i = 0; i < kFrames; ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
      }
    }
    return out;
  }
  std::function<void()> afterSplit = [] {};
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A parameter queued for a frame sounds exactly as the same change made
// between two calls that split the block at that frame: the one block
// cutting serves every format.
TEST(Instrument, QueuedParameterActsFromItsFrame) {
  const struct {
    int32_t index;
    float value;
    int32_t frame;
  } cases[] = {
      {kParamLowPass, 0.0f, 0},    {kParamLowPass, 0.0f, 100},    {kParamWindow, 1.0f, 37},
      {kParamHighPass, 1.0f, 255}, {kParamModulation, 0.0f, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameter " << c.index << " at " << c.frame);
    QuietInstrument queued, split, untouched;
    for (Instrument* instrument :
         {static_cast<Instrument*>(&queued), static_cast<Instrument*>(&split),
          static_cast<Instrument*>(&untouched)}) {
      instrument->queueNote(0, true, 0, 57, 100);
      instrument->queueNote(0, true, 0, 64, 90);
    }
    queued.run(2);
    split.run(2);
    untouched.run(2);
    ASSERT_TRUE(queued.queueParameter(c.frame, c.index, c.value));
    split.afterSplit = [&] { split.setParameter(c.index, c.value); };
    const std::vector<float> fromQueue = queued.run(3);
    EXPECT_TRUE(sameBits(fromQueue, split.run(3, c.frame)));
    EXPECT_FALSE(sameBits(fromQueue, untouched.run(3))) << "the change must be audible";
  }
}

// Notes are MIDI's notes: the same samples and the same channel records.
TEST(Instrument, NotesAreMidiNotes) {
  QuietInstrument notes, midi;
  notes.queueNote(3, true, 2, 60, 100);
  notes.queueNote(40, true, 2 + 16, 60 + 128, 80);  // channel and key wrap as MIDI's bytes do
  notes.queueNote(90, false, 2, 60, 64);
  notes.queueNote(120, true, 0, 67, 0);  // velocity 0 releases, as in MIDI
  midi.queueMidi(3, 0x92, 60, 100);
  midi.queueMidi(40, 0x92, 60, 80);
  midi.queueMidi(90, 0x82, 60, 0);
  midi.queueMidi(120, 0x90, 67, 0);
  EXPECT_TRUE(sameBits(notes.run(4), midi.run(4)));
  EXPECT_EQ(notes.core.midiChannels[2].noteVelocity[60], 0);
  notes.queueNote(0, true, 2, 61, 33);
  notes.run(1);
  EXPECT_EQ(notes.core.midiChannels[2].noteVelocity[61], 33);
}

// The queue grows only when asked, and takes nothing while suspended.
TEST(Instrument, QueueTakesWhatFitsAndNothingWhileSuspended) {
  QuietInstrument instrument;
  for (int32_t k = 0; k < kInitialQueueCapacity; ++k)
    ASSERT_TRUE(instrument.queueMidi(k % kFrames, 0xB0, 7, 100));
  EXPECT_FALSE(instrument.queueMidi(0, 0xB0, 7, 100));
  instrument.reserveEvents(1);
  EXPECT_TRUE(instrument.queueMidi(0, 0xB0, 7, 100));
  EXPECT_TRUE(instrument.queueParameter(0, 99, 0.5f)) << "taken, and ignored";
  instrument.run(1);
  EXPECT_EQ(instrument.queuedEventCount(), 0);

  instrument.suspendProcessing();
  EXPECT_FALSE(instrument.queueNote(0, true, 0, 60, 100));
  EXPECT_FALSE(instrument.queueParameter(0, 0, 0.5f));
  EXPECT_EQ(instrument.queuedEventCount(), 0);
}

TEST(Instrument, ParameterTextsBothWays) {
  char text[kSettingTextSize];
  Instrument::parameterTextFor(kParamHighPass, 0.5f, text);
  EXPECT_STREQ(text, "755");
  for (int32_t index = 0; index < kNumParameters; ++index) {
    for (float value : {0.0f, 0.25f, 0.5f, 0.9995f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "parameter " << index << " value " << value);
      Instrument::parameterTextFor(index, value, text);
      float back = -1.0f;
      ASSERT_TRUE(Instrument::parameterValueFromText(index, text, back));
      EXPECT_EQ(settingFromValue(index, back), settingFromValue(index, value));
    }
  }
  const struct {
    int32_t index;
    const char* text;
    bool read;
    float value;
  } cases[] = {
      {kParamLowPass, " 20000 Hz", true, 1.0f}, {kParamLowPass, "99999", true, 1.0f},
      {kParamAttack, "-500", true, 0.0f},       {kParamWindow, "", false, 0.0f},
      {kParamWindow, "wide", false, 0.0f},      {kNumParameters, "5", false, 0.0f},
  };
  for (const auto& c : cases) {
    float value = -1.0f;
    EXPECT_EQ(Instrument::parameterValueFromText(c.index, c.text, value), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  Instrument::parameterTextFor(-1, 0.5f, text);
  EXPECT_STREQ(text, "");
}

// Formats with room for whole names get them; the limit cuts.
TEST(Instrument, NamesUpToTheCallersLimit) {
  QuietInstrument instrument;
  char text[64];
  instrument.parameterName(kParamModulation, text, 63);
  EXPECT_STREQ(text, "Modulation");
  instrument.parameterName(kParamModulation, text, 8);
  EXPECT_STREQ(text, "Modulati");
  instrument.parameterLabel(kParamLowPass, text, 63);
  EXPECT_STREQ(text, "[Hz]");
  EXPECT_TRUE(instrument.programName(9, text, 63));
  EXPECT_STREQ(text, "Horn");
  EXPECT_TRUE(instrument.programName(9, text, 2));
  EXPECT_STREQ(text, "Ho");
  EXPECT_FALSE(instrument.programName(20, text, 63));
  EXPECT_STREQ(text, "");
  EXPECT_STREQ(instrument.effectName(), "quv417(Corvane)");
}

// State lands in the caller's buffer only when it fits, and loads into a
// fresh instrument as the sound it was.
TEST(Instrument, StateIntoCallerBuffersAndBack) {
  for (StateKind kind : {StateKind::program, StateKind::bank}) {
    SCOPED_TRACE(kind == StateKind::program ? "program" : "bank");
    QuietInstrument saved;
    saved.selectProgram(12);
    saved.setParameter(kParamWindow, 0.3f);
    const int32_t size = saved.stateSize(kind);
    EXPECT_EQ(size, kind == StateKind::program ? kProgramChunkBytes : kBankChunkBytes);
    std::vector<unsigned char> bytes(static_cast<size_t>(size) + 1, 0xA5);
    EXPECT_EQ(saved.saveState(kind, bytes.data(), size - 1), 0);
    EXPECT_EQ(bytes[0], 0xA5) << "nothing written when it does not fit";
    ASSERT_EQ(saved.saveState(kind, bytes.data(), size + 1), size);
    EXPECT_EQ(bytes[static_cast<size_t>(size)], 0xA5);

    QuietInstrument fresh;
    fresh.selectProgram(12);
    EXPECT_EQ(fresh.loadState(kind, bytes.data(), size), size);
    std::vector<unsigned char> again(static_cast<size_t>(size));
    ASSERT_EQ(fresh.saveState(kind, again.data(), size), size);
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), again.size()), 0);
    fresh.queueNote(0, true, 0, 57, 100);
    saved.queueNote(0, true, 0, 57, 100);
    EXPECT_TRUE(sameBits(fresh.run(4), saved.run(4)));
    EXPECT_EQ(saved.saveState(kind, nullptr, 1 << 20), 0);
  }
}

}  // namespace
}  // namespace corvane
