/*
 * Tests the six plug-in parameters: how a value from 0 to 1 becomes a whole setting, where a write
 * lands, and what a read returns as value and text. The mapping tests call the conversions alone;
 * the others write through applyParameter on a fresh engine and read back through textOf. Four
 * settings are stored in the current program record, while the two filter frequencies go to the
 * live filters, so the next program application replaces those.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/parameters.h"
#include "engine/engine.h"
#include "engine/midi.h"
#include "engine/parameter_table.h"
#include "engine/parameters.h"
#include "engine/program_apply.h"
#include "engine_test_support.h"

namespace corvane {
namespace {

using testing::CoreHolder;

// The buffer starts with a sentinel, so a read that writes no text comes back as "untouched".
std::string textOf(const PluginCore& core, int32_t index, float* value = nullptr) {
  char text[kSettingTextSize] = "untouched";
  const float v = readParameter(core, index, text);
  if (value != nullptr) *value = v;
  return text;
}

TEST(ParameterMapping, ValuesGiveTheSettingsAtBothEndsAndTheMiddle) {
  // Indexed by parameter: window, modulation, attack, sustain, high pass, low pass. A setting is
  // the low end plus the whole part of value x (range + 0.9). Sustain at 0.5 is -99 plus the whole
  // part of 0.5 x 199.9 = 99.95, so 0.
  const int32_t atZero[] = {0, 0, -80, -99, 10, 2000};
  const int32_t atHalf[] = {50, 50, 10, 0, 755, 11000};
  const int32_t atOne[] = {100, 100, 100, 100, 1500, 20000};
  for (int32_t i = 0; i < kNumParameters; ++i) {
    EXPECT_EQ(settingFromValue(i, 0.0f), atZero[i]) << i;
    EXPECT_EQ(settingFromValue(i, 0.5f), atHalf[i]) << i;
    EXPECT_EQ(settingFromValue(i, 1.0f), atOne[i]) << i;
    // Outside 0..1 the value is clamped; not-a-number counts as 0.
    EXPECT_EQ(settingFromValue(i, -3.0f), atZero[i]) << i;
    // Converting a NaN or a float too large for the integer type is undefined in C++, so the clamp
    // has to come before the conversion.
    EXPECT_EQ(settingFromValue(i, std::numeric_limits<float>::quiet_NaN()), atZero[i]) << i;
    EXPECT_EQ(settingFromValue(i, 7.0f), atOne[i]) << i;
    EXPECT_EQ(settingFromValue(i, std::numeric_limits<float>::infinity()), atOne[i]) << i;
  }
}

// Each span reaches nine tenths of a step past its range: a value a hair
// under a setting (as rounding leaves a read-back) still gives that setting,
// and the values within 0.9 of a step of 1 give the top. The probes at 0, 0.5
// and 1 cannot tell; these can.
TEST(ParameterMapping, ValuesJustUnderASettingStillGiveIt) {
  // The high pass reaches its top once value x 1490.9 is at least 1490, from about 0.9994 on; the
  // rows at 0.9995 and 0.9993 lie on either side of that.
  const struct {
    int32_t index;
    float value;
    int32_t setting;
  } cases[] = {
      // the product of span and value in the comment
      {kParamWindow, 0.995f, 100},       // 100.40
      {kParamWindow, 0.4999f, 50},       // 50.44
      {kParamModulation, 0.995f, 100},   // 100.40
      {kParamAttack, 0.998f, 100},       // -80 + 180.54
      {kParamSustain, 0.998f, 100},      // -99 + 199.50
      {kParamHighPass, 0.9995f, 1500},   // 10 + 1490.15
      {kParamHighPass, 0.9993f, 1499},   // 10 + 1489.86, past 0.9 of a step under the top
      {kParamHighPass, 0.4999f, 755},    // 10 + 745.30
      {kParamLowPass, 0.99996f, 20000},  // 2000 + 18000.18
      {kParamLowPass, 0.49999f, 11000},  // 2000 + 9000.27
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingFromValue(c.index, c.value), c.setting) << c.index << " at " << c.value;
  }
}

TEST(ParameterMapping, EverySettingSurvivesAReadBackAndWriteAgain) {
  // A read-back value is rounded to a float and can land just under its setting; the extra 0.9 of
  // a step absorbs that. Window setting 50 reads back as 0.5, which maps to 50.45 and is cut to
  // 50.
  for (int32_t i = 0; i < kNumParameters; ++i) {
    const int32_t low = settingFromValue(i, 0.0f);
    const int32_t high = settingFromValue(i, 1.0f);
    for (int32_t s = low; s <= high; ++s) {
      ASSERT_EQ(settingFromValue(i, valueFromSetting(i, static_cast<float>(s))), s)
          << "parameter " << i << " setting " << s;
    }
  }
}

TEST(Parameters, WritesLandInTheProgramAndTheLiveFilters) {
  CoreHolder holder;
  const float values[kNumParameters] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (int32_t i = 0; i < kNumParameters; ++i) applyParameter(holder.core, i, values[i]);
  const ProgramRecord& p = holder.program();
  EXPECT_EQ(p.windowAmount, 50);
  EXPECT_EQ(p.modDepth, 50);
  EXPECT_EQ(p.attackScale, 10);
  EXPECT_EQ(p.sustainStretch, 0);
  EXPECT_EQ(holder.engine().highPass.frequency, 755.0f);
  EXPECT_EQ(holder.engine().lowPass.frequency, 11000.0f);
  EXPECT_EQ(p.hpfFreq, holder.engine().programs[0].hpfFreq);
  EXPECT_NE(p.hpfFreq, 755.0f);  // the record keeps its own frequencies
  EXPECT_EQ(textOf(holder.core, 0), "50");
  // The high-pass text follows the live filter, since the record still holds another frequency.
  EXPECT_EQ(textOf(holder.core, 4), "755");
  EXPECT_EQ(textOf(holder.core, 5), "11000");
  // Designing a copy again at the same rate must change nothing, which shows that the coefficients
  // belong to the new frequency and not just that the number was stored.
  Biquad designed = holder.engine().highPass;
  designBiquad(designed, 44100.0f);
  EXPECT_EQ(designed.b0, holder.engine().highPass.b0);
}

TEST(Parameters, ReadBackValuesAndTexts) {
  CoreHolder holder;
  applyParameter(holder.core, 2, 0.0f);
  float value = -1.0f;
  EXPECT_EQ(textOf(holder.core, 2, &value), "-80");
  EXPECT_EQ(value, 0.0f);
  // A controller's write shows through the same read-back.
  processMidi(holder.core, 0xB0, 20, 127);
  EXPECT_EQ(textOf(holder.core, 1, &value), "100");
  EXPECT_FLOAT_EQ(value, 1.0f);
  // Out-of-range indices read 0 and leave the text alone; writing changes nothing.
  for (int32_t index : {6, -1, 1000}) {
    EXPECT_EQ(textOf(holder.core, index, &value), "untouched");
    EXPECT_EQ(value, 0.0f);
  }
  std::vector<unsigned char> before(sizeof(Engine));
  std::memcpy(before.data(), holder.core.engine, sizeof(Engine));
  applyParameter(holder.core, 6, 0.3f);
  applyParameter(holder.core, -1, 0.3f);
  EXPECT_EQ(std::memcmp(before.data(), holder.core.engine, sizeof(Engine)), 0);
}

TEST(Parameters, LowPassAt32kHzIsClampedAndReadsBackWhatTheFilterHolds) {
  CoreHolder holder(32000.0f);
  applyParameter(holder.core, 5, 1.0f);
  float value = 0.0f;
  // The low pass is held to 0.49 of the sample rate: 0.49 x 32000 = 15680. The value is then
  // (15680 - 2000) / 18000 = 0.76, not the 1.0 that was written.
  EXPECT_EQ(textOf(holder.core, 5, &value), "15680");
  EXPECT_FLOAT_EQ(value, 0.76f);
  EXPECT_EQ(holder.engine().lowPass.frequency, 15680.0f);
}

TEST(Parameters, HighPassIsResetByTheNextProgramApplication) {
  CoreHolder holder;
  applyParameter(holder.core, 4, 0.0f);
  EXPECT_EQ(textOf(holder.core, 4), "10");
  applyProgram(holder.core, 5);
  EXPECT_EQ(holder.engine().highPass.frequency, holder.engine().programs[5].hpfFreq);
  EXPECT_EQ(textOf(holder.core, 4), "150");
}

TEST(Parameters, WindowRebuildsTheCarrierOnly) {
  CoreHolder holder;
  Engine& engine = holder.engine();
  // Copies, because later calls change the engine's own tables. 441 samples is the table length at
  // 44.1 kHz.
  const std::vector<float> carrier(engine.carrierTable, engine.carrierTable + 441);
  const std::vector<float> modulator(engine.modulatorTable, engine.modulatorTable + 441);
  applyParameter(holder.core, 0, 0.0f);
  EXPECT_EQ(holder.program().windowAmount, 0);
  EXPECT_NE(std::vector<float>(engine.carrierTable, engine.carrierTable + 441), carrier);
  EXPECT_EQ(std::vector<float>(engine.modulatorTable, engine.modulatorTable + 441), modulator);
  // The other program settings need no rebuild.
  const std::vector<float> windowed(engine.carrierTable, engine.carrierTable + 441);
  applyParameter(holder.core, 1, 0.9f);
  applyParameter(holder.core, 3, 0.9f);
  EXPECT_EQ(std::vector<float>(engine.carrierTable, engine.carrierTable + 441), windowed);
}

}  // namespace
}  // namespace corvane
