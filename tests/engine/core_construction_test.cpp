/*
 * Checks what constructPluginCore leaves in a core and what teardownPluginCore takes away again.
 * Cases that look at freshly built state use a CoreHolder with rate 0, so no sample-rate set-up
 * has touched the values; cases that need other arguments call prepareShellValues and construction
 * themselves and tear down by hand. The allocation cases compare liveBlockCount before and after.
 * One of them drives construction through a refusal hook that shares a global countdown with the
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "dsp/storage.h"
#include "engine/core_construction.h"
#include "engine/engine.h"
#include "engine/host_strings.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;
using testing::prepareShellValues;

TEST(CoreConstruction, HeaderAndEngineHoldTheirFirstValues) {
  CoreHolder holder(0.0f);
  ASSERT_TRUE(holder.constructed);
  const PluginCore& core = holder.core;
  EXPECT_EQ(core.uniqueId, 0x7176727A);
  EXPECT_EQ(core.vendorVersion, 201);
  // The shell values set only the two event bits, so the editor bit must come from construction,
  // called here with withEditor true.
  EXPECT_EQ(core.capabilities, kCapabilityEvents | kCapabilityMidiEvents | kCapabilityEditor);
  EXPECT_EQ(core.numPrograms, 20);
  EXPECT_EQ(core.numParams, 6);
  EXPECT_EQ(core.currentProgramNumber, 0);
  EXPECT_EQ(core.numInputs, 2);
  EXPECT_EQ(core.numOutputs, 2);
  EXPECT_EQ(core.isSynth, 1);
  EXPECT_EQ(core.programChunks, 1);
  // resetMidiChannel gave the channels a range of 2; construction then changes channel 0 alone.
  EXPECT_FLOAT_EQ(core.midiChannels[0].bendRange, 1.09f);
  for (int c = 1; c < 16; ++c) EXPECT_EQ(core.midiChannels[c].bendRange, 2.0f) << c;

  const Engine& engine = *core.engine;
  EXPECT_EQ(engine.currentProgram, &engine.programs[0]);
  EXPECT_STREQ(engine.currentProgram->name, "Alto Sax");
  EXPECT_EQ(engine.sampleRate, 44100.0f);
  EXPECT_EQ(engine.gainRamp.current, 1.0f);
  EXPECT_EQ(engine.gainRamp.step, 0.0f);
  EXPECT_EQ(engine.bendRamp.current, 1.0f);
  EXPECT_EQ(engine.bendRamp.step, 0.0f);
  // Construction builds none of these tables, so before the first setRate they are null.
  EXPECT_EQ(engine.carrierTable, nullptr);
  EXPECT_EQ(engine.modulatorTable, nullptr);
  EXPECT_EQ(engine.lfoTable, nullptr);
  EXPECT_EQ(engine.curveTable, nullptr);
  for (const Voice& voice : engine.voices) {
    EXPECT_EQ(voice.state, kVoiceIdle);
    EXPECT_EQ(voice.note, 0);
    EXPECT_EQ(voice.envelopeCount, 3);
    EXPECT_NE(voice.envelopes, nullptr);
    EXPECT_NE(voice.levels, nullptr);
    EXPECT_NE(voice.heldLevels, nullptr);
    // About 22.68 us, from the 44100 Hz default rather than from a setRate call.
    EXPECT_FLOAT_EQ(voice.usPerSample, 1000000.0f / 44100.0f);
  }

  EXPECT_EQ(engine.highPass.type, kHighPass);
  EXPECT_EQ(engine.highPass.frequency, engine.programs[0].hpfFreq);
  EXPECT_EQ(engine.highPass.q, 0.9f);
  EXPECT_EQ(engine.lowPass.type, kLowPass);
  EXPECT_EQ(engine.lowPass.frequency, engine.programs[0].lpfFreq);
  EXPECT_EQ(engine.bandFilter.type, kBandPass);
  EXPECT_EQ(engine.bandFilter.frequency, 1500.0f);
  EXPECT_EQ(engine.bandFilter.q, 0.3f);
  EXPECT_EQ(engine.ensemble.sweepRate, 5.0f);
  EXPECT_EQ(engine.ensemble.baseDelay, 0.01f);
  EXPECT_EQ(engine.ensemble.depth, 0.5f);

  ASSERT_EQ(engine.shaper.shapeLength, 512);
  ASSERT_NE(engine.shaper.shapeTable, nullptr);
  EXPECT_EQ(engine.shaper.shapeTable[0], 0.0f);
  // The step is 2.5/512 and the factor is 1/atan(2.5), so the curve would reach 1 at index 512;
  // the last entry, atan(2.4951) x 0.8401314, is about 0.9994.
  EXPECT_FLOAT_EQ(engine.shaper.shapeTable[511], std::atan(511 * 0.0048828125f) * 0.8401314f);
  EXPECT_EQ(engine.shaper.drive, 1.0f);
}

TEST(CoreConstruction, EditorBitOnlyWithAnEditorAndLoaderBecomesCallback) {
  PluginCore core;
  prepareShellValues(core);
  auto loader = [](PluginCore*, int32_t, uint32_t, PluginCore*) {};
  ASSERT_TRUE(constructPluginCore(core, false, loader));
  EXPECT_EQ(core.capabilities, kCapabilityEvents | kCapabilityMidiEvents);
  EXPECT_EQ(core.controlCallback, static_cast<ControlCallback>(loader));
  teardownPluginCore(core);
  // The null pointer is what lets a second teardown run on the same core.
  EXPECT_EQ(core.engine, nullptr);
}

TEST(CoreConstruction, EveryRecordCarriesTheHeader) {
  CoreHolder holder(0.0f);
  for (int p = 0; p < kNumPrograms; ++p) {
    const ProgramRecord& record = holder.engine().programs[p];
    EXPECT_EQ(record.recordFormat, 1) << p;
    EXPECT_EQ(std::string(record.magic), "quv417(Corvane)") << p;
    EXPECT_EQ(record.recordSize, 328) << p;
    // The check value is the bitwise complement of the size: ~328 is -329.
    EXPECT_EQ(record.recordSizeCheck, -329) << p;
    // Compares the whole field, so bytes after the terminator count too.
    EXPECT_EQ(std::memcmp(record.name, kFactoryPrograms[p].name, sizeof record.name), 0) << p;
  }
}

TEST(CoreConstruction, StringsAndNoteFrequencies) {
  CoreHolder holder(0.0f);
  const char* const expected[kNumStrings] = {
      "quv417(Corvane)", "quv", "Corvane", "Window", "[%]", "Modulation", "[%]", "Atack", "[%]",
      "Sustain",         "[%]", "HPF",     "[Hz]",   "LPF", "[Hz]"};
  ASSERT_EQ(holder.core.strings, kHostStrings.entries);
  for (int i = 0; i < kNumStrings; ++i) EXPECT_STREQ(holder.core.strings[i], expected[i]) << i;
  // Equal temperament, 440 x 2^((n - 69) / 12): notes 12 apart differ by a factor of 2 and compare
  // exactly, while note 60 needs a tolerance.
  EXPECT_EQ(noteFrequency[69], 440.0f);
  EXPECT_EQ(noteFrequency[57], 220.0f);
  EXPECT_EQ(noteFrequency[81], 880.0f);
  EXPECT_NEAR(noteFrequency[60], 261.6256f, 1e-3f);
  for (int n = 1; n < 128; ++n) EXPECT_GT(noteFrequency[n], noteFrequency[n - 1]) << n;
}

TEST(CoreConstruction, ResetMidiChannelGivesTheDefaults) {
  MidiChannelState channel;
  // Junk first, so a field that the reset misses can't pass by being zero already.
  std::memset(&channel, 0x5A, sizeof channel);
  resetMidiChannel(channel);
  for (uint8_t v : channel.noteVelocity) EXPECT_EQ(v, 0);
  EXPECT_EQ(channel.volume, 1.0f);
  EXPECT_EQ(channel.expression, 1.0f);
  EXPECT_EQ(channel.firstOutputGain, 1.0f);
  EXPECT_EQ(channel.secondOutputGain, 1.0f);
  EXPECT_EQ(channel.bendFactor, 1.0f);
  EXPECT_EQ(channel.bendRange, 2.0f);
  EXPECT_EQ(channel.rpnLsb, 0);
  EXPECT_EQ(channel.rpnMsb, 0);
}

// Each allocation of construction is made to fail in turn: construction must
// report it and leave nothing behind; the first count that refuses nothing
// builds a whole engine.
int gAllocationsLeft = 0;
// Lets the first gAllocationsLeft calls through and refuses the later ones: from 2, the calls see
// 2, 1, then 0, which refuses, and the count stays negative after that.
bool refuseWhenCountedOut() { return gAllocationsLeft-- <= 0; }

TEST(CoreConstruction, AnyFailedAllocationLeavesNothingBehind) {
  const long before = liveBlockCount();
  int allowed = 0;
  for (;; ++allowed) {
    // Stops the loop if construction keeps failing; success is expected at 26.
    ASSERT_LT(allowed, 100) << "construction never succeeded";
    PluginCore core;
    prepareShellValues(core);
    gAllocationsLeft = allowed;
    setAllocationRefusal(refuseWhenCountedOut);
    const bool built = constructPluginCore(core, true, nullptr);
    // Cleared before the checks, because a failing ASSERT leaves the function and the hook would
    // go on refusing in later tests.
    setAllocationRefusal(nullptr);
    if (built) {
      ASSERT_NE(core.engine, nullptr);
      ASSERT_NE(core.engine->shaper.shapeTable, nullptr);
      teardownPluginCore(core);
      EXPECT_EQ(liveBlockCount(), before);
      break;
    }
    EXPECT_EQ(core.engine, nullptr) << allowed;
    EXPECT_EQ(liveBlockCount(), before) << allowed;
  }
  // The engine, three arrays for each of the eight voices, and the shaper.
  EXPECT_EQ(allowed, 1 + 3 * kNumVoices + 1);
}

TEST(CoreConstruction, TeardownFreesTheTablesAndIsSafeTwice) {
  const long before = liveBlockCount();
  {
    CoreHolder holder(48000.0f);
    // Without this, the equality after teardown would hold even if nothing had been allocated.
    EXPECT_GT(liveBlockCount(), before);
    teardownPluginCore(holder.core);
    EXPECT_EQ(liveBlockCount(), before);
    holder.constructed = true;  // the holder's own teardown runs on a null engine
  }
  EXPECT_EQ(liveBlockCount(), before);
}

}  // namespace
}  // namespace corvane
