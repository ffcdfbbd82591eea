/*
 * Checks what setting the sample rate does to an engine: the sizes and contents of its tables, the
 * note steps, the filters, the effect buffers and the curve pointers held by sounding voices. A
 * CoreHolder supplies a prepared core; the tests then change the rate directly or through the test
 * support helper, and read the engine's state or render audio. Later cases cover rates too low or
 * invalid for tables, and refused storage, where rendering has to stay silent or finite and a
 * later set-up has to restore everything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/storage.h"
#include "dsp/wavetable.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/sample_rate_setup.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;

TEST(SampleRateSetUp, TableSizesStepsAndTimeUnitFollowTheRate) {
  struct Case {
    float rate;
    int32_t tableLength;
    int32_t curveLength;
    float step69;
  };
  // The table holds rate / 100 entries and the curve rate / 20, both cut to whole numbers: 22050
  // gives 220 and 1102. The step for note 69 divides the uncut rate / 100 by the rounded period,
  // so 48000 / 440 = 109.09 becomes 109 and the step is 480 / 109.
  const Case cases[] = {
      {44100.0f, 441, 2205, 4.41f},
      {48000.0f, 480, 2400, 480.0f / 109.0f},
      {22050.0f, 220, 1102, 4.41f},  // 220.5 / 50: the numerator is not N
  };
  for (const Case& c : cases) {
    CoreHolder holder(c.rate);
    const Engine& engine = holder.engine();
    EXPECT_EQ(engine.tableLength, c.tableLength) << c.rate;
    EXPECT_EQ(engine.curveLength, c.curveLength) << c.rate;
    EXPECT_EQ(engine.sampleRate, c.rate);
    EXPECT_FLOAT_EQ(engine.noteStep[69], c.step69) << c.rate;
    EXPECT_EQ(engine.lfoTable[0], 0.0f);
    EXPECT_EQ(engine.curveTable[0], 0.0f);
    // The curve approaches 1 but its last entry stays just below it.
    EXPECT_LT(engine.curveTable[c.curveLength - 1], 1.0f);
    EXPECT_GT(engine.curveTable[c.curveLength - 1], 0.999f);
    for (const Voice& voice : engine.voices) EXPECT_FLOAT_EQ(voice.usPerSample, 1e6f / c.rate);
  }
  // Periods are whole samples: note 105 repeats every 13 samples, note 127 every 4.
  CoreHolder at44(44100.0f);
  // Note 105 is 3520 Hz, and 44100 / 3520 = 12.53 rounds up to 13.
  EXPECT_FLOAT_EQ(at44.engine().noteStep[105], 441.0f / 13.0f);
  EXPECT_FLOAT_EQ(at44.engine().noteStep[127], 441.0f / 4.0f);
  CoreHolder at48(48000.0f);
  // Entry 120 is a quarter of the way through 480 entries, where a sine that starts at 0 peaks.
  EXPECT_NEAR(at48.engine().lfoTable[120], 1.0f, 1e-6f);
}

TEST(SampleRateSetUp, ChangingTheRateRebuildsEverythingWhileTheCoreKeepsTheOldRate) {
  CoreHolder holder;
  applyParameter(holder.core, 4, 1.0f);
  setupSampleRate(holder.core, 48000.0f);
  Engine& engine = holder.engine();
  EXPECT_EQ(holder.core.sampleRate, 44100.0f);  // the shell writes the new one afterwards
  // This has to stop the test on failure, because the comparisons below read 480 entries through
  // the engine's pointer.
  ASSERT_EQ(engine.tableLength, 480);
  std::vector<float> carrier(480), scratch(static_cast<size_t>(wavetableScratchLength(480)));
  buildCarrierTable(engine.currentProgram->carrierComponents, engine.currentProgram->windowAmount,
                    carrier.data(), 480, scratch.data());
  EXPECT_EQ(std::vector<float>(engine.carrierTable, engine.carrierTable + 480), carrier);
  EXPECT_EQ(engine.highPass.frequency, engine.currentProgram->hpfFreq);
  // Working on a copy leaves the engine's filter alone. Redesigning it at 48000 changes nothing
  // only if the engine had already designed it for that rate.
  Biquad designed = engine.lowPass;
  designBiquad(designed, 48000.0f);
  EXPECT_EQ(designed.b0, engine.lowPass.b0);
}

TEST(SampleRateSetUp, SoundingVoicesFollowTheNewRiseCurve) {
  CoreHolder holder;
  testing::noteOn(holder.core, 60, 100);
  testing::setRate(holder.core, 96000.0f);
  const Engine& engine = holder.engine();
  // Envelopes keep their own pointer to the rise curve and its size, so a rebuild during a note
  // must update both. 96000 / 20 gives 4800 entries.
  for (int e = 0; e < kNumEnvelopes; ++e) {
    EXPECT_EQ(engine.voices[0].envelopes[e].riseCurve, engine.curveTable);
    EXPECT_EQ(engine.voices[0].envelopes[e].riseCurveSize, 4800);
  }
  const std::vector<float> out = testing::renderOutput(holder.core, 1024);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST(SampleRateSetUp, UnusableRatesRenderSilenceWithoutFault) {
  // 50 Hz: no table at all; 1 kHz and 5 kHz: the top notes' periods round to 0.
  for (float rate : {50.0f, 1000.0f, 5000.0f, 0.0f, -44100.0f}) {
    CoreHolder holder;
    testing::setRate(holder.core, rate);
    // The step of 18 ends exactly on 127, the highest note and the first whose period rounds to 0.
    for (int note = 1; note < 128; note += 18) testing::noteOn(holder.core, note, 100);
    const std::vector<float> out = testing::renderOutput(holder.core, 1024);
    for (float s : out) ASSERT_TRUE(std::isfinite(s)) << rate;
    testing::setRate(holder.core, 44100.0f);  // and back to a working rate
    EXPECT_EQ(holder.engine().tableLength, 441);
  }
  CoreHolder low;
  testing::setRate(low.core, 50.0f);
  EXPECT_EQ(low.engine().tableLength, 0);
  // 50 / 100 cuts to 0 table entries, while 50 / 20 still leaves 2 for the curve.
  EXPECT_EQ(low.engine().curveLength, 2);
  CoreHolder bad;
  setupSampleRate(bad.core, std::nanf(""));  // ignored
  EXPECT_EQ(bad.engine().tableLength, 441);
}

// Installed as the allocation hook, this makes every request for storage fail.
bool refuseAll() { return true; }

TEST(SampleRateSetUp, MissingStorageGivesSilenceUntilTheNextSetUp) {
  CoreHolder holder;
  testing::noteOn(holder.core, 60, 100);
  setAllocationRefusal(refuseAll);
  setupSampleRate(holder.core, 48000.0f);
  // The hook is not tied to a core, so it is removed before later work needs storage.
  setAllocationRefusal(nullptr);
  Engine& engine = holder.engine();
  EXPECT_EQ(engine.carrierTable, nullptr);
  EXPECT_EQ(engine.curveTable, nullptr);
  EXPECT_EQ(engine.tableLength, 0);
  EXPECT_EQ(engine.curveLength, 0);
  // The held voice must let go of the old curve as well, or it would read through a stale pointer.
  EXPECT_EQ(engine.voices[0].envelopes[0].riseCurve, nullptr);
  // The effects' buffers come from the same seam as the tables.
  EXPECT_EQ(engine.ensemble.buffer, nullptr);
  EXPECT_EQ(engine.levelDelayLine.buffer, nullptr);
  const std::vector<float> out = testing::renderOutput(holder.core, 1024);
  for (float s : out) ASSERT_EQ(s, 0.0f);
  // The same rate is asked for again, so set-up must not be skipped merely because the rate is
  // unchanged.
  setupSampleRate(holder.core, 48000.0f);
  EXPECT_EQ(engine.tableLength, 480);
  EXPECT_NE(engine.carrierTable, nullptr);
  EXPECT_NE(engine.ensemble.buffer, nullptr);
  EXPECT_NE(engine.levelDelayLine.buffer, nullptr);
}

}  // namespace
}  // namespace corvane
