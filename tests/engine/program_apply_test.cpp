/*
 * Checks that applying a program turns its record into live tables, filters and effects, and when
 * it does so. applyProgram takes a bank number: the current number does nothing, a negative one
 * rebuilds from the current record, and one past the bank is ignored. Storing currentProgramNumber
 * is left to the caller, so tests that depend on it set it after the call. The same work can be
 * split into a prepare step, which fills a staged object, and a publish step, which puts it into
 * effect; both ways must sound identical.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/wavetable.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "engine/program_apply.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;

std::vector<float> table(const float* t, int32_t n) { return std::vector<float>(t, t + n); }

// Builds the reference table outside the engine, in buffers of its own. Tests compare it exactly,
// so the engine has to use the same components, window amount and length to end up with equal
// floats.
std::vector<float> expectedCarrier(const ProgramRecord& p, int32_t n) {
  std::vector<float> t(static_cast<size_t>(n)),
      scratch(static_cast<size_t>(wavetableScratchLength(n)));
  buildCarrierTable(p.carrierComponents, p.windowAmount, t.data(), n, scratch.data());
  return t;
}

std::vector<float> expectedModulator(const ProgramRecord& p, int32_t n) {
  std::vector<float> t(static_cast<size_t>(n)),
      scratch(static_cast<size_t>(wavetableScratchLength(n)));
  // The modulator has one component and takes no window amount, which is why a Window change need
  // not rebuild it.
  buildModulatorTable(p.modulatorComponent, t.data(), n, scratch.data());
  return t;
}

TEST(ProgramApplication, SelectingBuildsTablesFiltersAndEffectsFromTheRecord) {
  CoreHolder holder;
  Engine& engine = holder.engine();
  applyProgram(holder.core, 3);
  // Stored after the call: with 3 already current, applyProgram(3) would build nothing.
  holder.core.currentProgramNumber = 3;
  const ProgramRecord& trumpet = engine.programs[3];
  EXPECT_EQ(engine.currentProgram, &trumpet);
  EXPECT_EQ(table(engine.carrierTable, 441), expectedCarrier(trumpet, 441));
  EXPECT_EQ(table(engine.modulatorTable, 441), expectedModulator(trumpet, 441));
  EXPECT_EQ(engine.highPass.frequency, trumpet.hpfFreq);
  EXPECT_EQ(engine.lowPass.frequency, trumpet.lpfFreq);
  EXPECT_EQ(engine.bandFilter.frequency, trumpet.bandFreq);
  EXPECT_FLOAT_EQ(engine.ensemble.sweepRate, trumpet.lfoRate * 0.1f);
  // crossMix is signed, and only its size sets the depth.
  EXPECT_FLOAT_EQ(engine.ensemble.depth, std::abs(trumpet.crossMix) * 0.01f);
  EXPECT_EQ(holder.core.currentProgramNumber, 3);  // the caller's to store

  Biquad designed = engine.highPass;
  designBiquad(designed, 44100.0f);
  EXPECT_EQ(designed.b0, engine.highPass.b0);
  EXPECT_EQ(designed.a1, engine.highPass.a1);
}

TEST(ProgramApplication, TheCurrentNumberIsANoOpAndMinusOneRebuilds) {
  CoreHolder holder;
  Engine& engine = holder.engine();
  applyProgram(holder.core, 3);
  holder.core.currentProgramNumber = 3;
  const std::vector<float> before = table(engine.carrierTable, 441);
  // A reference into the engine's own bank, to the record currentProgram points at, so the edits
  // below are what the next rebuild reads.
  ProgramRecord& record = engine.programs[3];
  record.carrierComponents[0].level = 0.0f;  // rewritten, as a chunk would
  record.carrierComponents[1] = record.carrierComponents[2];
  record.hpfFreq = 400.0f;
  applyProgram(holder.core, 3);
  EXPECT_EQ(table(engine.carrierTable, 441), before);
  EXPECT_NE(engine.highPass.frequency, 400.0f);
  applyProgram(holder.core, -1);
  EXPECT_NE(table(engine.carrierTable, 441), before);
  EXPECT_EQ(table(engine.carrierTable, 441), expectedCarrier(record, 441));
  EXPECT_EQ(engine.highPass.frequency, 400.0f);
  // Twice in a row gives the same state as once.
  const Biquad lowPass = engine.lowPass;
  // -7 acts like -1: negative numbers ask for a rebuild, not for a program.
  applyProgram(holder.core, -7);
  EXPECT_EQ(table(engine.carrierTable, 441), expectedCarrier(record, 441));
  EXPECT_EQ(std::memcmp(&lowPass, &engine.lowPass, sizeof lowPass), 0);
}

TEST(ProgramApplication, MinusOneBeforeAnySelectionAppliesRecordZero) {
  // A rate of 0 leaves the engine without an applied program, so the -1 inside setRate has no
  // current record to rebuild and falls back to record 0.
  CoreHolder holder(0.0f);
  testing::setRate(holder.core, 44100.0f);  // ends with applyProgram(-1)
  EXPECT_EQ(holder.engine().currentProgram, &holder.engine().programs[0]);
  EXPECT_EQ(table(holder.engine().carrierTable, 441),
            expectedCarrier(holder.engine().programs[0], 441));
  EXPECT_EQ(holder.engine().bandFilter.frequency, holder.engine().programs[0].bandFreq);
}

TEST(ProgramApplication, NumbersPastTheBankAreIgnored) {
  CoreHolder holder;
  const ProgramRecord* before = holder.engine().currentProgram;
  // The first number past the bank, as the last record is kNumPrograms - 1.
  applyProgram(holder.core, kNumPrograms);
  applyProgram(holder.core, 1 << 30);
  EXPECT_EQ(holder.engine().currentProgram, before);
}

TEST(ProgramApplication, HighPassParameterIsUndoneByTheNextApplication) {
  CoreHolder holder;
  applyParameter(holder.core, 4, 1.0f);
  EXPECT_EQ(holder.engine().highPass.frequency, 1500.0f);
  // The parameter changed only the live filter, so the rebuild finds the record's own frequency
  // again.
  applyProgram(holder.core, -1);
  EXPECT_EQ(holder.engine().highPass.frequency, holder.engine().programs[0].hpfFreq);
}

TEST(ProgramApplication, EmptyRecordsGiveSilenceAtTheFiltersLowerLimits) {
  for (int index : {18, 19}) {
    CoreHolder holder;
    Engine& engine = holder.engine();
    applyProgram(holder.core, index);
    for (int i = 0; i < 441; ++i) ASSERT_EQ(engine.carrierTable[i], 0.0f) << i;
    EXPECT_EQ(engine.highPass.frequency, 10.0f);
    EXPECT_EQ(engine.lowPass.frequency, 100.0f);
    // The band's 0.5 Hz floor is unstable in single precision at 44.1 kHz:
    // the design takes the nearest stable frequency, a few hertz up.
    EXPECT_GT(engine.bandFilter.frequency, 0.5f);
    EXPECT_LT(engine.bandFilter.frequency, 5.0f);
    EXPECT_EQ(engine.ensemble.depth, 0.0f);
    EXPECT_EQ(engine.levelDelayLine.inverseLength, 0.0f);
    holder.core.currentProgramNumber = index;
    // The note does start voice 0, yet the output must be exactly zero and not merely quiet, since
    // both the carrier table and the envelope's peak level are zero.
    testing::noteOn(holder.core, 60, 127);
    const std::vector<float> out = testing::renderOutput(holder.core, 1024);
    for (float s : out) ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(engine.voices[0].envelopes[0].levels[1], 0.0f);
  }
}

// Everything the render reads, as bytes: the live tables, the filters, the
// effects with their rings, the current program.
std::vector<unsigned char> renderState(const Engine& e) {
  std::vector<unsigned char> bytes;
  auto add = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  // The pointers are recorded as well as the samples behind them: the first would show a table
  // swapped in too early, the second a table rebuilt in place.
  add(&e.carrierTable, sizeof e.carrierTable);
  add(&e.modulatorTable, sizeof e.modulatorTable);
  add(e.carrierTable, sizeof(float) * static_cast<size_t>(e.tableLength));
  add(e.modulatorTable, sizeof(float) * static_cast<size_t>(e.tableLength));
  for (const Biquad* f : {&e.highPass, &e.lowPass, &e.bandFilter}) add(f, sizeof *f);
  add(&e.ensemble, sizeof e.ensemble);
  add(e.ensemble.buffer, sizeof(float) * static_cast<size_t>(e.ensemble.bufferLength));
  add(&e.levelDelayLine, sizeof e.levelDelayLine);
  add(e.levelDelayLine.buffer, sizeof(float) * static_cast<size_t>(e.levelDelayLine.capacity));
  // Only the pointer, which tells which program is current; the fields of the record are not part
  // of the snapshot.
  add(&e.currentProgram, sizeof e.currentProgram);
  return bytes;
}

// A change from another thread builds while the audio thread renders on, so
// its first half must leave alone everything the render reads; its second
// half must then give what applying in one go gives, sample for sample.
TEST(ProgramApplication, PreparingTouchesNothingTheRenderReadsAndPublishingCompletesIt) {
  struct Case {
    const char* what;
    int32_t program;  // -1: a parameter change instead
    int32_t parameter;
    float value;
  };
  // Window 0.37 gives 37 (37.33 cut off), HPF 0.8 gives 1202 Hz (10 + 1192.72), LPF 0.2 gives 5600
  // Hz (2000 + 3600.18) and Modulation 0.9 gives 90 (90.81). The program rows do not use parameter
  // and value.
  const Case cases[] = {
      {"another program", 12, 0, 0.0f},
      {"a program with the effects off", 18, 0, 0.0f},
      {"Window", -1, 0, 0.37f},
      {"HPF", -1, 4, 0.8f},
      {"LPF", -1, 5, 0.2f},
      {"Modulation", -1, 1, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both engines play the same notes and render the same length first, so a difference in the
    // later output can only come from how the change was applied.
    CoreHolder inOneGo, inTwoHalves;
    for (CoreHolder* h : {&inOneGo, &inTwoHalves}) {
      testing::noteOn(h->core, 57, 100);
      testing::noteOn(h->core, 64, 90);
      testing::renderOutput(h->core, 700);  // filter histories and rings in motion
    }
    const std::vector<unsigned char> before = renderState(inTwoHalves.engine());
    if (c.program >= 0) {
      applyProgram(inOneGo.core, c.program);
      StagedProgram staged;
      // Publishing needs a staged program that was reported ready, so a false result ends the test
      // here.
      ASSERT_TRUE(prepareProgram(inTwoHalves.core, c.program, staged));
      EXPECT_EQ(renderState(inTwoHalves.engine()), before);
      publishProgram(inTwoHalves.core, staged);
    } else {
      applyParameter(inOneGo.core, c.parameter, c.value);
      StagedParameter staged;
      prepareParameter(inTwoHalves.core, c.parameter, c.value, staged);
      EXPECT_EQ(renderState(inTwoHalves.engine()), before);
      publishParameter(inTwoHalves.core, staged);
    }
    EXPECT_EQ(table(inTwoHalves.engine().carrierTable, 441),
              table(inOneGo.engine().carrierTable, 441));
    // Each engine has its own bank, so the pointers themselves differ; the distance from the first
    // record is the program number, which can be compared.
    EXPECT_EQ(inTwoHalves.engine().currentProgram - inTwoHalves.engine().programs,
              inOneGo.engine().currentProgram - inOneGo.engine().programs);
    const std::vector<float> a = testing::renderOutput(inOneGo.core, 2000);
    const std::vector<float> b = testing::renderOutput(inTwoHalves.core, 2000);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  }
}

TEST(ProgramApplication, ASoundingNoteKeepsItsEnvelopesWithTheNewTables) {
  CoreHolder holder;
  Engine& engine = holder.engine();
  testing::noteOn(holder.core, 60, 100);
  testing::renderOutput(holder.core, 500);
  PreparedEnvelope before[kNumEnvelopes];
  std::memcpy(before, engine.voices[0].envelopes, sizeof before);
  const int32_t elapsed = engine.voices[0].elapsed;
  applyProgram(holder.core, 12);
  // Envelopes are prepared at note-on, so a sounding voice keeps those of the old program and goes
  // on from the same elapsed position, while the oscillator tables under it are already the new
  // ones.
  EXPECT_EQ(std::memcmp(before, engine.voices[0].envelopes, sizeof before), 0);
  EXPECT_EQ(engine.voices[0].elapsed, elapsed);
  EXPECT_EQ(engine.voices[0].state, kVoiceHeld);
  const std::vector<float> out = testing::renderOutput(holder.core, 512);
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.0f);
}

}  // namespace
}  // namespace corvane
