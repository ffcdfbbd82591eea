/*
 * Checks note steps, an LFO cycle and a rise curve against values worked out from the sample rate
 * or table length. The note tests go through steps(), which feeds equal-tempered frequencies to
 * computeNoteSteps; the table tests fill a vector and probe its landmarks. Unusable rates must
 * give zero steps, and unusable lengths must leave the table alone.
 */
#include "dsp/rate_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvane {
namespace {

std::vector<float> equalTempered() {
  std::vector<float> f(128);
  for (int k = 0; k < 128; ++k) f[k] = static_cast<float>(440.0 * std::pow(2.0, (k - 69) / 12.0));
  return f;
}

std::vector<float> steps(float rate) {
  const std::vector<float> f = equalTempered();
  // -1 marks an entry nobody wrote, so a skipped note fails the exact-step and the zero checks
  // alike.
  std::vector<float> s(128, -1.0f);
  computeNoteSteps(rate, f.data(), s.data());
  return s;
}

TEST(NoteSteps, PeriodsAreWholeSamples) {
  struct Case {
    float rate;
    int note;
    int period;
  } cases[] = {{44100, 69, 100}, {44100, 105, 13}, {44100, 127, 4},
               {48000, 69, 109}, {22050, 69, 50},  {44100, 0, 5394}};
  for (const auto& c : cases) {
    const float step = steps(c.rate)[c.note];
    // The period is rate / frequency rounded to nearest: 44100 / 3520 = 12.53 gives 13 for note
    // 105, and the step is then 441 / 13.
    EXPECT_EQ(step, c.rate * 0.01f / static_cast<float>(c.period)) << c.rate << " " << c.note;
  }
  EXPECT_FLOAT_EQ(steps(44100)[69], 4.41f);
  EXPECT_FLOAT_EQ(steps(48000)[69], 4.40367f);
  EXPECT_FLOAT_EQ(steps(22050)[69], 4.41f);  // 220.5 / 50, not 220 / 50
}

TEST(NoteSteps, UnusableRatesGiveSilentNotes) {
  // Below about 6.3 kHz the top notes' periods round to 0 samples.
  const std::vector<float> low = steps(4000.0f);
  // 4000 / 12544 = 0.32 rounds to a period of 0, which must become step 0 rather than a division
  // by zero.
  EXPECT_EQ(low[127], 0.0f);
  EXPECT_GT(low[60], 0.0f);
  for (float rate : {0.0f, -44100.0f, std::nanf("")}) {
    for (float s : steps(rate)) ASSERT_EQ(s, 0.0f) << rate;
  }
}

TEST(LfoTable, OneSineCycle) {
  std::vector<float> t(480);
  fillLfoTable(t.data(), 480);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_NEAR(t[120], 1.0f, 1e-6);
  EXPECT_NEAR(t[240], 0.0f, 1e-6);
  EXPECT_NEAR(t[360], -1.0f, 1e-6);
}

TEST(CurveTable, RaisedCosineRise) {
  std::vector<float> t(2205);
  fillCurveTable(t.data(), 2205);
  EXPECT_EQ(t[0], 0.0f);
  // The last entry is one step short of the full rise, about 1 - 5e-7; dividing by 2204 instead of
  // 2205 would reach 1 and fail.
  EXPECT_LT(t[2204], 1.0f);
  EXPECT_GT(t[2204], 0.99999f);
  EXPECT_NEAR(t[1102], 0.5f, 1e-3);
  for (int j = 1; j < 2205; ++j) ASSERT_GE(t[j], t[j - 1]) << j;
}

TEST(RateTables, NonPositiveLengthsDoNothing) {
  std::vector<float> t(4, 7.0f);
  fillLfoTable(t.data(), 0);
  fillLfoTable(t.data(), -3);
  fillCurveTable(t.data(), 0);
  fillCurveTable(t.data(), -1);
  EXPECT_EQ(t, std::vector<float>(4, 7.0f));
}

}  // namespace
}  // namespace corvane
