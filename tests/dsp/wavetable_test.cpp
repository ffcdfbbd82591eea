/*
 * Checks how single-cycle tables are built from wave components: splitting the table into cycles,
 * the shape of the five kinds, the taper, the normalisation and the complete carrier and modulator
 * builds. Most shape tests add one component to a zeroed table through added() and compare it with
 * a formula evaluated in double. The build tests start from tables with old contents, since a
 * build has to clear before it adds. The last ones feed extreme and non-finite components and look
 * for overruns, long loops and values that are not finite.
 */
#include "dsp/wavetable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace corvane {
namespace {

WaveComponent component(int8_t kind, int8_t repeats, float level,
                        std::initializer_list<float> shape) {
  // Zeroed first, so shape values that a test leaves out count as 0; the list must not be longer
  // than the shape array.
  WaveComponent c{};
  c.kind = kind;
  c.repeats = repeats;
  c.level = level;
  int k = 0;
  for (float v : shape) c.shape[k++] = v;
  return c;
}

// The scratch a build needs for a table of n entries (its contents do not matter).
float* scratch(int32_t n) {
  // One buffer shared by all callers: the pointer holds only until the next call, which may
  // reallocate. Refilling with 5 makes a build that reads scratch before writing it show up in the
  // results.
  static std::vector<float> storage;
  storage.assign(static_cast<size_t>(wavetableScratchLength(n > 0 ? n : 0)), 5.0f);
  return storage.data();
}

std::vector<float> added(const WaveComponent& c, int32_t n) {
  // The component is added to what the table holds, so zeros here leave it alone in the result.
  std::vector<float> t(static_cast<size_t>(n), 0.0f);
  addWaveComponent(c, n, t.data(), scratch(n));
  return t;
}

bool allZero(const std::vector<float>& t) {
  for (float v : t)
    if (v != 0.0f) return false;
  return true;
}

TEST(WaveComponentCycles, LastCycleTakesTheRemainder) {
  // A rise-only trapezoid starts every cycle at exactly 0 and climbs by 1/Lc.
  const WaveComponent ramp = component(LinearTrapezoid, 3, 1.0f, {1, 0, 0, 0, 0, 0, 0});
  // 440 / 3 truncates to 146, so cycles start at 0, 146 and 292 and the last has 440 - 292 = 148
  // samples.
  struct Case {
    int32_t n;
    std::vector<int> starts;
    int lastLength;
  } cases[] = {
      {441, {0, 147, 294}, 147},
      {440, {0, 146, 292}, 148},
  };
  for (const auto& c : cases) {
    const std::vector<float> t = added(ramp, c.n);
    std::vector<int> zeros;
    for (int i = 0; i < c.n; ++i)
      if (t[i] == 0.0f) zeros.push_back(i);
    EXPECT_EQ(zeros, c.starts) << c.n;
    // Compared exactly, so the ramp has to be index times the reciprocal of the length; dividing
    // 147 by 148 directly may round differently.
    EXPECT_EQ(t[c.n - 1],
              static_cast<float>(c.lastLength - 1) * (1.0f / static_cast<float>(c.lastLength)));
  }
}

TEST(WaveComponentCycles, RepeatCountRules) {
  const auto table = [](int8_t repeats) {
    return added(component(PmSine, repeats, 1.0f, {2, 0.3f}), 441);
  };
  // A count of 0 means one cycle, a negative one counts by magnitude, and the result is capped at
  // 30. The magnitude of -128 does not fit in int8_t, so it has to be taken in a wider type.
  EXPECT_EQ(table(0), table(1));
  EXPECT_EQ(table(-2), table(2));
  EXPECT_EQ(table(-128), table(30));
  EXPECT_EQ(table(127), table(30));
  // Shows that the cap is not below 30, which the two checks before it would miss.
  EXPECT_NE(table(29), table(30));
}

TEST(WaveComponentCycles, MoreCyclesThanSamplesStayInside) {
  // 30 cycles over 7 samples: 29 empty cycles, the last covers the table.
  std::vector<float> t(7 + 16, 0.0f);
  addWaveComponent(component(LinearTrapezoid, 30, 1.0f, {0, 0, 0, 0, 0, 1, 0}), 7, t.data(),
                   scratch(7));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i], -1.0f);
  // The 16 entries past the table are a guard against a last cycle that is given too many samples.
  for (size_t i = 7; i < t.size(); ++i) EXPECT_EQ(t[i], 0.0f);
}

TEST(WaveComponentKinds, UnknownKindsAndEmptySharesAddNothing) {
  for (int8_t kind : {0, 6, -1, 127}) {
    EXPECT_TRUE(allZero(added(component(kind, 1, 1.0f, {1, 1, 1, 1, 1, 1, 1}), 441))) << int(kind);
  }
  // Shares count relative to their sum, so a sum of 0 defines no stage lengths, whether the shares
  // are all zero or cancel out as 1 and -1 do below.
  EXPECT_TRUE(allZero(added(component(LinearTrapezoid, 1, 1.0f, {}), 441)));
  EXPECT_TRUE(
      allZero(added(component(CosineTrapezoid, 2, 1.0f, {1, -1}), 441)));  // shares sum to 0
}

TEST(WaveComponentKinds, BottomOnlyTrapezoidIsMinusOne) {
  for (int8_t kind : {LinearTrapezoid, CosineTrapezoid}) {
    // A lone share fills the cycle whatever its size, so 2 acts like 1; 440 samples in three
    // cycles also cover the longer last one.
    const std::vector<float> t = added(component(kind, 3, 1.0f, {0, 0, 0, 0, 0, 2, 0}), 440);
    for (float v : t) ASSERT_EQ(v, -1.0f) << int(kind);
  }
}

TEST(WaveComponentKinds, TrapezoidStagesInOrder) {
  // Equal shares over 70 samples: seven stages of 10 samples each.
  const WaveComponent lin = component(LinearTrapezoid, 1, 1.0f, {1, 1, 1, 1, 1, 1, 1});
  const WaveComponent cos = component(CosineTrapezoid, 1, 1.0f, {1, 1, 1, 1, 1, 1, 1});
  const std::vector<float> l = added(lin, 70), c = added(cos, 70);
  // The stages are rise, top, fall to 0, rest at 0, fall to -1, bottom and return. A stage begins
  // at the level the previous one ended on, so index 20 is still 1. Index 69 is 9/10 through the
  // return: -1 + 0.9 = -0.1 linear, and -(1 + cos(0.9 pi)) / 2 = -0.0245 for the cosine.
  struct Point {
    int index;
    float linear;
    float cosine;
  } points[] = {
      {0, 0.0f, 0.0f},    {5, 0.5f, 0.5f},    {15, 1.0f, 1.0f},   {20, 1.0f, 1.0f},
      {25, 0.5f, 0.5f},   {35, 0.0f, 0.0f},   {40, 0.0f, 0.0f},   {45, -0.5f, -0.5f},
      {55, -1.0f, -1.0f}, {60, -1.0f, -1.0f}, {65, -0.5f, -0.5f}, {69, -0.1f, -0.0245f},
  };
  for (const Point& p : points) {
    EXPECT_NEAR(l[p.index], p.linear, 1e-6) << p.index;
    EXPECT_NEAR(c[p.index], p.cosine, 1e-4) << p.index;
  }
  EXPECT_NEAR(c[2], (1.0 - std::cos(0.2 * std::numbers::pi)) * 0.5, 1e-6);  // raised-cosine rise
}

TEST(WaveComponentKinds, ShortSharesLeaveTheRestToTheReturn) {
  // Rise and bottom of 10% each; truncation leaves the return stage the rest.
  const std::vector<float> t =
      added(component(LinearTrapezoid, 1, 1.0f, {1, 0, 0, 0, 0, 1, 8}), 100);
  EXPECT_FLOAT_EQ(t[9], 0.9f);
  // The stages between rise and bottom have no share and take no samples, so the table jumps from
  // 0.9 straight to -1.
  EXPECT_EQ(t[10], -1.0f);
  EXPECT_EQ(t[19], -1.0f);
  EXPECT_EQ(t[20], -1.0f);  // the return stage starts at -1 and climbs for 80 samples
  EXPECT_NEAR(t[99], -1.0f / 80.0f, 1e-6);
}

TEST(WaveComponentKinds, PmSineWithoutModulationIsASine) {
  const int32_t n = 441;
  // Modulation vanishes if either its ratio or its depth is 0, and both must leave the plain sine.
  for (const WaveComponent& c :
       {component(PmSine, 1, 0.5f, {0, 0.4f}), component(PmSine, 1, 0.5f, {3, 0})}) {
    const std::vector<float> t = added(c, n);
    for (int i = 0; i < n; ++i)
      ASSERT_NEAR(t[i], 0.5 * std::sin(2 * std::numbers::pi * i / n), 1e-5) << i;
  }
  // Depth is in cycles, so 0.25 swings the phase by pi/2. A quarter of 441 is 110.25, between two
  // samples, hence the computed expectation at 110 instead of a plain 0.
  const std::vector<float> modulated = added(component(PmSine, 1, 1.0f, {1, 0.25f}), n);
  // sin(x + pi/2 sin x) at x = pi/2: sin(pi) = 0 instead of 1.
  EXPECT_NEAR(modulated[110],
              std::sin(2 * std::numbers::pi * 110 / n +
                       0.5 * std::numbers::pi * std::sin(2 * std::numbers::pi * 110 / n)),
              1e-5);
}

TEST(WaveComponentKinds, PartialStackCountAndAmplitude) {
  const int32_t n = 400;
  EXPECT_TRUE(allZero(added(component(PartialStack, 1, 1.0f, {1, 1, -1}), n)));
  EXPECT_TRUE(allZero(added(component(PartialStack, 1, 1.0f, {1, 1, -1e30f}), n)));
  // The count is truncated for the number of partials, with at least one, while the amplitude is 1
  // / count untruncated: 2.7 gives two partials at 1/2.7, and 0.5 gives one at 2. Count 0 is one
  // partial at amplitude 1, and a negative count adds nothing. At 5000 the number summed is capped
  // but the amplitude still follows the count asked for.
  struct Case {
    float count;
    double amplitude;
    int partials;
  } cases[] = {{0.0f, 1.0, 1},
               {0.5f, 2.0, 1},
               {3.0f, 1.0 / 3.0, 3},
               {2.7f, 1.0 / 2.7, 2},
               {8.0f, 1.0 / 8.0, 8},
               {20.0f, 1.0 / 20.0, 20},  // twenty, far below half: all kept
               {5000.0f, 1.0 / 5000.0, kMaxPartialsSummed}};
  for (const auto& c : cases) {
    const std::vector<float> t = added(component(PartialStack, 1, 1.0f, {2, 1.5f, c.count}), n);
    for (int i = 0; i < n; ++i) {
      double expected = 0.0;
      for (int p = 0; p < c.partials; ++p)
        expected += c.amplitude * std::sin(2 * std::numbers::pi * (2 + 1.5 * p) * i / n);
      ASSERT_NEAR(t[i], expected, 1e-4) << c.count << " at " << i;
    }
  }
}

// A partial above half its cycle cannot be represented and is dropped; the
// walk goes on past it, and those summed are the first that the cycle holds.
TEST(WaveComponentKinds, PartialStackDropsWhatTheCycleCannotHold) {
  const int32_t n = 400;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto ratios = [](double first, double step, int count) {
    std::vector<double> kept;
    for (int p = 0; p < count; ++p) kept.push_back(first + step * p);
    return kept;
  };
  struct Case {
    int8_t repeats;
    float first, step, count;
    std::vector<double> kept;  // ratios, in cycles of the cycle
  } cases[] = {
      {1, 190, 5, 10, {190, 195, 200}},  // 200 is exactly half of 400
      {1, 250, -20, 10, {190, 170, 150, 130, 110, 90, 70}},
      {2, 90, 5, 4, {90, 95, 100}},  // half of each 200-sample cycle
      {1, -150, -40, 3, {-150, -190}},
      {1, 210, -10, 20, ratios(200, -10, 19)},  // 200 down to 20
      {1, 1, 0, 1024, std::vector<double>(kMaxPartialsSummed, 1.0)},
      {1, 300, 1, 1024, {}},
      {1, nan, 1, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::vector<float> t =
        added(component(PartialStack, c.repeats, 1.0f, {c.first, c.step, c.count}), n);
    // The phase restarts with each cycle. The repeats used here divide 400 evenly, so no remainder
    // needs handling.
    const int32_t cycle = n / c.repeats;
    for (int i = 0; i < n; ++i) {
      double expected = 0.0;
      // Dropped partials do not raise the others: 190, 195 and 200 keep 1/10 each although seven
      // of the ten are gone. The limit is on the magnitude, so -190 stays and -230 goes.
      for (double ratio : c.kept)
        expected += std::sin(2 * std::numbers::pi * ratio * (i % cycle) / cycle) / c.count;
      ASSERT_NEAR(t[i], expected, 1e-4) << "at " << i;
    }
  }
}

TEST(WaveComponentKinds, SteppedSineHolds) {
  const int32_t n = 400;
  // A positive hold is rounded up and one is added: 1.5 shows each value for 3 samples, so index 7
  // repeats the sine of index 6. Zero or less holds nothing.
  struct Case {
    float hold;
    int run;
  } cases[] = {{0.0f, 1}, {-2.0f, 1}, {1.0f, 2}, {1.5f, 3}, {3.0f, 4}};
  for (const auto& c : cases) {
    const std::vector<float> t = added(component(SteppedSine, 1, 1.0f, {1, c.hold}), n);
    for (int i = 0; i < n; ++i) {
      const int held = i - i % c.run;  // each step shows the sine at its own index
      ASSERT_NEAR(t[i], std::sin(2 * std::numbers::pi * held / n), 1e-5) << c.hold << " at " << i;
    }
  }
}

TEST(WaveTaper, WindowRules) {
  const int32_t n = 441;
  std::vector<float> t(n, 1.0f);
  // The ramp length is n * window / 200 truncated, here 220, which leaves only the middle entry at
  // full level.
  taperTable(n, t.data(), 100);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[440], 0.0f);
  EXPECT_EQ(t[220], 1.0f);
  EXPECT_LT(t[219], 1.0f);
  EXPECT_EQ(t[219], t[221]);
  EXPECT_NEAR(t[110], 0.5, 1e-6);  // i = n/2 of the 220-sample ramp
  for (int8_t w : {0, -1, -128}) {
    std::vector<float> u(n, 1.0f);
    taperTable(n, u.data(), w);
    EXPECT_EQ(u, std::vector<float>(n, 1.0f)) << int(w);
  }
  // Above 100 the ramps (here 280 samples) overlap and the middle is faded twice.
  std::vector<float> v(n, 1.0f);
  taperTable(n, v.data(), 127);
  // Entry 220 is 220 steps from both ends, inside both 280-sample ramps, so the gain of about
  // 0.891 applies twice and leaves 0.794.
  const double g = (1.0 - std::cos(220.0 * std::numbers::pi / 280.0)) * 0.5;
  EXPECT_NEAR(v[220], g * g, 1e-5);
}

TEST(WaveNormalise, PeakBecomesPointNineFive) {
  std::vector<float> t = {0.0f, -2.0f, 1.0f, 0.5f};
  normaliseTable(4, t.data());
  // The peak is taken by magnitude and the sign is kept: the factor is 0.95 / 2 = 0.475.
  EXPECT_EQ(t[1], -0.95f);
  EXPECT_FLOAT_EQ(t[2], 0.475f);
  std::vector<float> zeros(5, 0.0f);
  normaliseTable(5, zeros.data());
  EXPECT_TRUE(allZero(zeros));
  // A subnormal peak would overflow 0.95/peak and turn the zeros into NaN.
  std::vector<float> tiny = {0.0f, 1e-44f, 0.0f};
  // 0.95 / 1e-44 is about 1e44, beyond the float maximum of 3.4e38, and infinity times 0 is NaN;
  // the scaling has to avoid forming that factor.
  normaliseTable(3, tiny.data());
  EXPECT_EQ(tiny[0], 0.0f);
  EXPECT_NEAR(tiny[1], 0.95f, 1e-6);
}

TEST(WaveBuild, CarrierIsNormalisedAndModulatorIsNot) {
  const int32_t n = 441;
  const WaveComponent carrier[3] = {
      component(PmSine, 1, 0.55f, {1, 0.15f}), component(PmSine, 1, 0.3f, {3, 0.4f}),
      component(CosineTrapezoid, 1, 1.0f, {1, 1.7f, 1, 4, 3.5f, 1, 1})};
  std::vector<float> t(n, 7.0f);  // old contents must not survive
  buildCarrierTable(carrier, 81, t.data(), n, scratch(n));
  float peak = 0.0f;
  for (float v : t) peak = std::max(peak, std::fabs(v));
  EXPECT_FLOAT_EQ(peak, 0.95f);
  EXPECT_EQ(t[0], 0.0f);  // tapered

  std::vector<float> m(n, 7.0f);
  buildModulatorTable(component(PmSine, 1, 2.0f, {0, 0}), m.data(), n, scratch(n));
  float mpeak = 0.0f;
  for (float v : m) mpeak = std::max(mpeak, std::fabs(v));
  // The level of 2 must come through unscaled; the tolerance covers the true peak falling between
  // samples 110 and 111.
  EXPECT_NEAR(mpeak, 2.0f, 1e-3);

  std::vector<float> silent(n, 7.0f);
  // Kind 0 adds nothing, so this build has to clear the old 7s and then normalise a table whose
  // peak is 0.
  const WaveComponent empty[3] = {};
  buildCarrierTable(empty, 50, silent.data(), n, scratch(n));
  EXPECT_TRUE(allZero(silent));
}

TEST(WaveBuild, NothingHappensWithoutATable) {
  const WaveComponent c = component(PmSine, 1, 1.0f, {});
  std::vector<float> t(4, 3.0f);
  clearTable(t.data(), 0);
  clearTable(t.data(), -5);
  addWaveComponent(c, -1, t.data(), scratch(4));
  taperTable(0, t.data(), 100);
  normaliseTable(-1, t.data());
  buildModulatorTable(c, t.data(), 0, scratch(4));
  addWaveComponent(c, 4, t.data(), nullptr);  // no scratch: the component adds nothing
  EXPECT_EQ(t, std::vector<float>(4, 3.0f));
  // Nothing is compared after these two calls; returning without touching the null table is the
  // whole check.
  addWaveComponent(c, 4, nullptr, scratch(4));
  clearTable(nullptr, 4);
}

// Record bytes can hold anything; the builds must stay inside the table, end
// quickly and leave nothing that is not a number.
TEST(WaveBuild, HostileComponentsAreBoundedAndFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f, 1.0f, -1.0f, 1e30f, -1e30f, 3e38f, inf, nan, 1e-45f};
  const int32_t n = 64, guard = 64;
  const auto start = std::chrono::steady_clock::now();
  for (int8_t kind = 1; kind <= 5; ++kind) {
    for (int8_t repeats : {int8_t{1}, int8_t{-128}}) {
      for (float a : values) {
        for (float b : values) {
          // a serves as the level and the even shape entries, b as the odd ones, so each pair puts
          // extremes in both roles. With -128 repeats the 64 samples split into 29 cycles of 2 and
          // a last one of 6.
          WaveComponent c = component(kind, repeats, a, {a, b, a, b, a, b, a});
          WaveComponent trio[3] = {c, component(kind, repeats, 1.0f, {b, a, b}), c};
          std::vector<float> t(n + guard, 0.0f);
          buildCarrierTable(trio, 100, t.data(), n, scratch(n));
          for (int i = 0; i < n; ++i)
            ASSERT_TRUE(std::isfinite(t[i])) << int(kind) << " " << a << " " << b;
          for (int i = n; i < n + guard; ++i) ASSERT_EQ(t[i], 0.0f);
          std::vector<float> m(n + guard, 0.0f);
          buildModulatorTable(c, m.data(), n, scratch(n));
          for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(m[i]));
          for (int i = n; i < n + guard; ++i) ASSERT_EQ(m[i], 0.0f);
        }
      }
    }
  }
  // Partial counts such as 1e30 have to be capped, not walked through, or the build would not end
  // in time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(WaveBuild, NonFiniteTableIsSilenced) {
  const int32_t n = 100;
  WaveComponent trio[3] = {component(PmSine, 1, 1.0f, {}),
                           component(PmSine, 1, std::numeric_limits<float>::quiet_NaN(), {}),
                           component(PmSine, 1, 1.0f, {})};
  std::vector<float> t(n, 1.0f);
  buildCarrierTable(trio, 0, t.data(), n, scratch(n));
  // One NaN level spoils the sum, and the whole table is silenced, including what the two good
  // components added.
  EXPECT_TRUE(allZero(t));
  // Finite levels whose sum overflows are silenced as well.
  const WaveComponent loud = component(PmSine, 1, 3e38f, {});
  // The three peaks add up to 9e38, above the float maximum, although each level is finite by
  // itself.
  const WaveComponent loudTrio[3] = {loud, loud, loud};
  std::vector<float> u(n, 1.0f);
  buildCarrierTable(loudTrio, 0, u.data(), n, scratch(n));
  EXPECT_TRUE(allZero(u));
  // A loud but finite modulator is kept as it comes.
  std::vector<float> m(n, 0.0f);
  buildModulatorTable(loud, m.data(), n, scratch(n));
  // Sample 25 of 100 is the crest of the sine, so it shows the full level.
  EXPECT_NEAR(m[25], 3e38f, 3e32f);
}

}  // namespace
}  // namespace corvane
