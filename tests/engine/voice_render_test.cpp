/*
 * Tests the voice renderer from its small helpers up to whole blocks: wrapping and reading table
 * positions, ramps, oscillators, levels, release and the two-output block call. Most cases set up
 * a program record before the note starts, render a stretch through mixOf, and then look at the
 * samples or at the voice's state. Rendering moves phases, ramps and elapsed counts onward, so the
 * order and length of the calls matter. The last tests feed in corrupt phases and random record
 * bytes, and require phases to remain inside the table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/midi.h"
#include "engine/program_apply.h"
#include "engine/render.h"
#include "engine/table_read.h"
#include "engine/voice_render.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;
using testing::envelope;
using testing::noteOff;
using testing::noteOn;

// Calls the voice stage directly, so the result is one mono mix. Each call continues from the
// state the previous one left.
std::vector<float> mixOf(Engine& engine, int32_t n) {
  std::vector<float> mix(static_cast<size_t>(n));
  renderVoices(engine, mix.data(), n);
  return mix;
}

// A steady tone: flat envelopes at full level, no modulation, no LFO, no
// velocity effect on times, so only the oscillators shape the output.
void makeSteady(ProgramRecord& p, int32_t releaseMs = 80) {
  // Must run before the note on, as the tests do, so that the note starts with these values. The
  // amplitude envelope still falls to 0 on release, over releaseMs.
  p.modDepth = 0;
  p.lfoDepth = 0;
  p.velTimeAmount = 0;
  p.attackScale = 0;
  p.sustainStretch = 0;
  p.envelopes[0] = envelope(64, 0, {100, 100, 100, 100, 0}, {0, 0, 0, 0}, releaseMs);
  p.envelopes[1] = envelope(64, 0, {100, 100, 100, 100, 100}, {0, 0, 0, 0}, 80);
  p.envelopes[2] = envelope(64, 0, {100, 100, 100, 100, 0}, {0, 0, 0, 0}, 80);
}

float maxAbs(const std::vector<float>& v, size_t from = 0) {
  float m = 0.0f;
  for (size_t i = from; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

TEST(TablePositions, ReduceLikeTheLoopAndStayInsideForAnyFloat) {
  constexpr float kLength = 441.0f;
  struct Case {
    float x;
    float expected;
  };
  // Positions wrap by whole table lengths in both directions: -882.5 + 3 * 441 = 440.5, and 1327.5
  // - 3 * 441 = 4.5. A position equal to the length becomes 0, since the upper end is excluded.
  const Case exact[] = {{0.0f, 0.0f},    {440.5f, 440.5f},  {441.0f, 0.0f},
                        {441.5f, 0.5f},  {-0.25f, 440.75f}, {882.25f, 0.25f},
                        {-441.0f, 0.0f}, {-882.5f, 440.5f}, {1327.5f, 4.5f}};
  for (const Case& c : exact) EXPECT_EQ(reducePosition(c.x, kLength), c.expected) << c.x;
  // Tiny negative values are the subtle ones: -1e-9 + 441 rounds to exactly 441 in float, which is
  // already outside the table. NaN fails every ordered comparison, so a plain range check could
  // let it through.
  const float strange[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e30f,
                           -1e30f,
                           3.4e38f,
                           -1e-9f,
                           -1e-30f,
                           16777216.0f + 2.0f};
  for (float x : strange) {
    const float r = reducePosition(x, kLength);
    EXPECT_GE(r, 0.0f) << x;
    EXPECT_LT(r, kLength) << x;
  }
  EXPECT_EQ(reducePosition(std::numeric_limits<float>::quiet_NaN(), kLength), 0.0f);

  // Reading interpolates and treats the table as a ring: position 3.5 lies halfway between entry 3
  // (3.0) and entry 0 (0.0), giving 1.5. Position -0.5 wraps to the same place.
  const float table[4] = {0.0f, 1.0f, 2.0f, 3.0f};
  EXPECT_EQ(readTable(table, 4, 1.5f), 1.5f);
  EXPECT_EQ(readTable(table, 4, 3.5f), 1.5f);  // between the last entry and the first
  EXPECT_EQ(readTable(table, 4, -0.5f), 1.5f);
  EXPECT_EQ(readTable(table, 4, -1e-9f), 0.0f);
}

TEST(Ramps, StepTowardsTheTargetAndLandOnIt) {
  struct Case {
    Ramp start;
    std::vector<float> currents;
  };
  // A start lists current, target and step. From 1.0 with step -0.3 the ramp reaches 0.7; the next
  // step would give 0.4, past the target, so it lands on 0.5 and stays.
  const Case cases[] = {
      {{1.0f, 0.5f, -0.3f}, {0.7f, 0.5f, 0.5f}},
      {{0.0f, 1.0f, 0.4f}, {0.4f, 0.8f, 1.0f, 1.0f}},
      {{0.3f, 0.9f, 0.0f}, {0.3f, 0.3f}},  // no step: the target is not read
  };
  for (const Case& c : cases) {
    Ramp ramp = c.start;
    for (float expected : c.currents) {
      advanceRamp(ramp);
      EXPECT_FLOAT_EQ(ramp.current, expected);
    }
    // Landing has to be exact and has to clear the step, which is what marks a ramp as finished.
    if (c.start.step != 0.0f) {
      EXPECT_EQ(ramp.current, c.start.target);
      EXPECT_EQ(ramp.step, 0.0f);
    }
  }
}

TEST(VoiceRendering, SilenceStillAdvancesTheRamps) {
  CoreHolder holder;
  // Five samples at -0.1 each take the gain from 1.0 to 0.5 although no voice sounds, so a fade
  // keeps its timing through silence.
  holder.engine().gainRamp = Ramp{1.0f, 0.0f, -0.1f};
  const std::vector<float> mix = mixOf(holder.engine(), 5);
  for (float s : mix) EXPECT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(holder.engine().gainRamp.current, 0.5f);
}

TEST(VoiceRendering, A4RepeatsEveryHundredSamplesOnBothOscillators) {
  CoreHolder holder;
  makeSteady(holder.program());
  noteOn(holder.core, 69, 127);
  Engine& engine = holder.engine();
  ASSERT_EQ(engine.tableLength, 441);
  const std::vector<float> mix = mixOf(engine, 1000);
  ASSERT_GT(maxAbs(mix), 0.5f);
  float worstPeriod = 0.0f;
  float bestOther = 10.0f;
  // Half a period and the two neighbouring lags must each mismatch somewhere. Taking the smallest
  // of their worst errors makes the check hold for all three.
  for (int lag : {50, 99, 101}) {
    float worst = 0.0f;
    for (int i = 0; i + lag < 1000; ++i) worst = std::max(worst, std::fabs(mix[i] - mix[i + lag]));
    bestOther = std::min(bestOther, worst);
  }
  // At 4.41 positions per sample, 100 samples cover 441 positions, exactly one table. Any drift in
  // the phase would show up as a growing error here.
  for (int i = 0; i + 100 < 1000; ++i)
    worstPeriod = std::max(worstPeriod, std::fabs(mix[i] - mix[i + 100]));
  EXPECT_LT(worstPeriod, 1e-3f);
  EXPECT_GT(bestOther, 0.05f);
  // With no modulation both oscillators read the carrier at the same phase:
  // the mix is twice the carrier at 4.41 positions per sample.
  float phase = 0.0f;
  for (int i = 0; i < 200; ++i) {
    EXPECT_NEAR(mix[i], 2.0f * readTable(engine.carrierTable, 441, phase), 1e-4f) << i;
    // Recomputes the expected phase by the renderer's own rule: step first, then wrap into the
    // table.
    phase = reducePosition(phase + engine.noteStep[69], 441.0f);
  }
}

TEST(VoiceRendering, ModulationDisplacesTheSecondOscillator) {
  CoreHolder holder;
  makeSteady(holder.program());
  noteOn(holder.core, 69, 127);
  const std::vector<float> plain = mixOf(holder.engine(), 300);
  CoreHolder modulated;
  makeSteady(modulated.program());
  // Modulation depth is the only difference between the two holders, so any change in the samples
  // comes from it.
  modulated.program().modDepth = 50;
  noteOn(modulated.core, 69, 127);
  const std::vector<float> bent = mixOf(modulated.engine(), 300);
  float difference = 0.0f;
  for (int i = 0; i < 300; ++i) difference = std::max(difference, std::fabs(plain[i] - bent[i]));
  EXPECT_GT(difference, 0.05f);
}

TEST(VoiceRendering, VelocityScalesTheLevelLinearly) {
  std::vector<float> mixes[2];
  const int velocities[2] = {64, 127};
  for (int k = 0; k < 2; ++k) {
    CoreHolder holder;
    makeSteady(holder.program());
    noteOn(holder.core, 60, velocities[k]);
    mixes[k] = mixOf(holder.engine(), 400);
  }
  for (int i = 0; i < 400; ++i) {
    // The louder mix scaled by 64 / 127, about 0.504, must match the softer one sample by sample.
    // That holds only while velocity affects level and nothing else, which the steady program
    // ensures.
    EXPECT_NEAR(mixes[0][i], mixes[1][i] * 64.0f / 127.0f, 1e-6f) << i;
  }
  EXPECT_GT(maxAbs(mixes[1]), 0.5f);
}

TEST(VoiceRendering, GainScalesTheMix) {
  CoreHolder a;
  CoreHolder b;
  for (CoreHolder* h : {&a, &b}) {
    makeSteady(h->program());
    noteOn(h->core, 60, 100);
  }
  // Only the current gain is changed, and it has to hold at 0.25 over the whole stretch.
  b.engine().gainRamp.current = 0.25f;
  const std::vector<float> full = mixOf(a.engine(), 100);
  const std::vector<float> quarter = mixOf(b.engine(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_FLOAT_EQ(quarter[i], full[i] * 0.25f);
}

TEST(VoiceRendering, ReleasedVoicesEndWhenTheirAmplitudeReachesZero) {
  {  // A release time of 0: silent from the first sample after the note off.
    CoreHolder holder;
    makeSteady(holder.program(), 0);
    noteOn(holder.core, 60, 100);
    mixOf(holder.engine(), 300);
    noteOff(holder.core, 60);
    const std::vector<float> after = mixOf(holder.engine(), 10);
    EXPECT_EQ(after[0], 0.0f);
    EXPECT_EQ(maxAbs(after), 0.0f);
    const Voice& voice = holder.engine().voices[0];
    // Ending a voice also clears its note and elapsed count, leaving nothing behind for the next
    // note.
    EXPECT_EQ(voice.state, kVoiceIdle);
    EXPECT_EQ(voice.note, 0);
    EXPECT_EQ(voice.elapsed, 0);
  }
  {  // "Alto Sax": 80 ms of straight release (3528 samples), then idle.
    CoreHolder holder;
    noteOn(holder.core, 32, 90);
    mixOf(holder.engine(), 4410);
    noteOff(holder.core, 32);
    // 80 ms at 44100 Hz is 3528 samples, so after 3520 the voice is still releasing and audible
    // near the end. The next ten samples carry it past 3528 and it goes idle.
    const std::vector<float> tail = mixOf(holder.engine(), 3520);
    EXPECT_EQ(holder.engine().voices[0].state, kVoiceReleased);
    EXPECT_GT(maxAbs(tail, 3400), 0.0f);
    mixOf(holder.engine(), 10);
    EXPECT_EQ(holder.engine().voices[0].state, kVoiceIdle);
  }
  {  // An amplitude that is not a number ends a released voice too.
    CoreHolder holder;
    noteOn(holder.core, 60, 100);
    mixOf(holder.engine(), 10);
    noteOff(holder.core, 60);
    // Set after the note off, so the release heads for NaN. A test such as amplitude <= 0 is false
    // for NaN, and a voice ended only by that test would stay busy for good.
    holder.engine().voices[0].envelopes[0].levels[4] = std::numeric_limits<float>::quiet_NaN();
    mixOf(holder.engine(), 1);
    EXPECT_EQ(holder.engine().voices[0].state, kVoiceIdle);
  }
}

TEST(VoiceRendering, BackwardsLfoKeepsItsPhaseInsideTheTable) {
  CoreHolder holder;
  ASSERT_LT(holder.program().lfoRate, 0);  // "Alto Sax" runs its LFO backwards
  noteOn(holder.core, 40, 100);
  ASSERT_LT(holder.engine().voiceLfo[0].step, 0.0f);
  for (int i = 0; i < 5000; ++i) {
    // Rendering one sample at a time exposes the phase after every step. With a negative step it
    // must wrap from below 0 to the top of the table without landing on 441 itself.
    mixOf(holder.engine(), 1);
    const float phase = holder.engine().voiceLfo[0].phase;
    ASSERT_GE(phase, 0.0f) << i;
    ASSERT_LT(phase, 441.0f) << i;
  }
}

TEST(VoiceRendering, LongHeldNoteStopsCountingInsteadOfOverflowing) {
  CoreHolder holder;
  noteOn(holder.core, 60, 100);
  Voice& voice = holder.engine().voices[0];
  // Eight samples from two below the limit would overflow a plain signed increment, which is
  // undefined behaviour in C++. The count has to stop at the maximum while the note stays held and
  // audible.
  voice.elapsed = std::numeric_limits<int32_t>::max() - 2;
  const std::vector<float> mix = mixOf(holder.engine(), 8);
  EXPECT_EQ(voice.elapsed, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(voice.state, kVoiceHeld);
  EXPECT_GT(maxAbs(mix), 0.0f);
}

TEST(VoiceRendering, CorruptPhasesAreBroughtBackIntoTheTable) {
  CoreHolder holder;
  noteOn(holder.core, 60, 100);
  Voice& voice = holder.engine().voices[0];
  const float strange[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                           std::numeric_limits<float>::infinity()};
  // All three phases are spoilt again on each pass, because the previous render has already
  // repaired them.
  for (float x : strange) {
    voice.pmPhase = x;
    voice.carrierPhase = x;
    holder.engine().voiceLfo[0].phase = x;
    const std::vector<float> mix = mixOf(holder.engine(), 4);
    for (float s : mix) EXPECT_TRUE(std::isfinite(s)) << x;
    // Finite samples alone would not show that the stored phases were repaired, so the phases are
    // checked too.
    for (float p : {voice.pmPhase, voice.carrierPhase, holder.engine().voiceLfo[0].phase}) {
      EXPECT_GE(p, 0.0f) << x;
      EXPECT_LT(p, 441.0f) << x;
    }
  }
}

TEST(VoiceRendering, WithoutTablesVoicesRunSilentlyAndStillEnd) {
  CoreHolder holder(0.0f);  // no sample-rate set-up yet
  noteOn(holder.core, 60, 100);
  // A note can start before any set-up; the voice is held even though there is nothing to read.
  ASSERT_EQ(holder.engine().voices[0].state, kVoiceHeld);
  EXPECT_EQ(maxAbs(mixOf(holder.engine(), 256)), 0.0f);
  noteOff(holder.core, 60);
  // Envelopes must keep running without tables, or the voice would never become idle. This renders
  // 8820 samples.
  mixOf(holder.engine(), 44100 / 5);
  EXPECT_EQ(holder.engine().voices[0].state, kVoiceIdle);
  noteOn(holder.core, 62, 100);
  const std::vector<float> out = testing::renderOutput(holder.core, kBlockLimit);
  for (float s : out) ASSERT_TRUE(std::isfinite(s));
}

TEST(RenderBlock, WritesBothOutputsAndAcceptsEmptyStretches) {
  CoreHolder holder;
  noteOn(holder.core, 60, 100);
  // The fill value 7 shows whether a call wrote to the buffers.
  std::vector<float> left(512, 7.0f), right(512, 7.0f);
  float* outputs[2] = {left.data(), right.data()};
  EXPECT_EQ(renderBlock(holder.core, outputs, 0), 0);
  EXPECT_EQ(renderBlock(holder.core, outputs, -5), 0);
  EXPECT_EQ(left[0], 7.0f);
  EXPECT_EQ(right[0], 7.0f);
  // Zero and negative lengths must also leave voice time where it was.
  EXPECT_EQ(holder.engine().voices[0].elapsed, 0);
  renderBlock(holder.core, outputs, 512);
  EXPECT_GT(maxAbs(left), 0.0f);
  EXPECT_EQ(left, right);  // centred pan: the same samples on both
  // The second output is the first one's signal times this gain, so 0.5 halves the right side
  // sample by sample.
  holder.core.midiChannels[0].secondOutputGain = 0.5f;
  renderBlock(holder.core, outputs, 512);
  for (int i = 0; i < 512; ++i) EXPECT_FLOAT_EQ(right[i], left[i] * 0.5f);
  // Missing buffers: nothing is written and nothing advances.
  const int32_t elapsed = holder.engine().voices[0].elapsed;
  // One null entry in the array is refused just like a null array, before the voices move on.
  float* missing[2] = {left.data(), nullptr};
  EXPECT_EQ(renderBlock(holder.core, missing, 512), 0);
  EXPECT_EQ(renderBlock(holder.core, nullptr, 512), 0);
  EXPECT_EQ(holder.engine().voices[0].elapsed, elapsed);
}

// Records come from host chunks and text files and may hold any bytes:
// rendering and program application must stay defined and bounded.
TEST(RenderBlock, AnyRecordBytesRenderWithoutFault) {
  // The fixed seed gives the same byte sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20240611u);
  CoreHolder holder;
  Engine& engine = holder.engine();
  std::vector<float> left(kBlockLimit), right(kBlockLimit);
  float* outputs[2] = {left.data(), right.data()};
  for (int round = 0; round < 150; ++round) {
    ProgramRecord& record = engine.programs[round % kNumPrograms];
    // C++ allows any object's bytes to be accessed through unsigned char, which makes overwriting
    // the record in place well defined.
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(random());
    if (round % 3 == 0) {  // plausible sizes and rates with wild floats elsewhere
      record.carrierComponents[0].kind = 1;
      record.lfoRate = static_cast<int8_t>(random());
    }
    // -2 matches no program index, so applying the overwritten record cannot be taken for a
    // reselection of the current program.
    holder.core.currentProgramNumber = -2;
    applyProgram(holder.core, round % kNumPrograms);
    for (int k = 0; k < 6; ++k) {
      // Note and velocity both lie in 1 to 127. Velocity 0 is left out because MIDI treats such a
      // note on as a note off.
      processMidi(holder.core, 0x90, static_cast<int16_t>(1 + random() % 127),
                  static_cast<int16_t>(1 + random() % 127));
    }
    // The mask and the forced top bit give a status from 0x80 to 0xF0 in steps of 0x10, with the
    // channel bits at 0.
    processMidi(holder.core, static_cast<int32_t>(random() & 0xF0) | 0x80,
                static_cast<int16_t>(random() & 0x7F), static_cast<int16_t>(random() & 0x7F));
    renderBlock(holder.core, outputs, 700);
    // Releasing all 128 keys makes the second render exercise the release path with the random
    // envelopes too.
    for (int k = 0; k < 128; ++k) processMidi(holder.core, 0x80, static_cast<int16_t>(k), 0);
    renderBlock(holder.core, outputs, kBlockLimit);
    // The bound of 441 applies because the holder stays at 44100 Hz throughout.
    for (const Voice& voice : engine.voices) {
      for (float p : {voice.pmPhase, voice.carrierPhase}) {
        ASSERT_GE(p, 0.0f);
        ASSERT_LT(p, 441.0f);
      }
    }
    for (const VoiceLfo& lfo : engine.voiceLfo) {
      ASSERT_GE(lfo.phase, 0.0f);
      ASSERT_LT(lfo.phase, 441.0f);
    }
  }
}

}  // namespace
}  // namespace corvane
