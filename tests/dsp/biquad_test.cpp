#include "dsp/biquad.h"
#include "dsp/single_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace corvane {
namespace {

Biquad designed(int8_t type, float frequency, float q, float rate) {
  Biquad f;
  initBiquad(f, type, frequency, q);
  designBiquad(f, rate);
  return f;
}

bool coefficientsFinite(const Biquad& f) {
  return std::isfinite(f.b0) && std::isfinite(f.b1) && std::isfinite(f.b2) && std::isfinite(f.a1) &&
         std::isfinite(f.a2);
}

// Magnitude response at frequency hz, from the stored coefficients.
double gainAt(const Biquad& f, double hz, double rate) {
  const double w = 6.283185307179586 * hz / rate;
  const double cr = std::cos(w), ci = -std::sin(w), c2r = std::cos(2 * w), c2i = -std::sin(2 * w);
  const double nr = f.b0 + f.b1 * cr + f.b2 * c2r, ni = f.b1 * ci + f.b2 * c2i;
  const double dr = 1 + f.a1 * cr + f.a2 * c2r, di = f.a1 * ci + f.a2 * c2i;
  return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
}

struct ClampCase {
  int8_t type;
  float frequency;
  float rate;
  float expected;
};

// The q or bandwidth each type has in the engine.
float engineQ(int8_t type) { return type == kBandPass ? 0.3f : 0.9f; }

// The band-pass floor cases run at 4 kHz, low enough for a 0.5 Hz band to be
// stable in single precision; at usual rates stability lifts it further
// (BiquadStability below).
TEST(BiquadDesign, FrequencyClampsAreStored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ClampCase cases[] = {
      {kHighPass, 5.0f, 44100.0f, 10.0f},
      {kHighPass, 20000.0f, 44100.0f, 20000.0f},          // no 0.49 ceiling below half the rate
      {kHighPass, 30000.0f, 44100.0f, 0.49f * 44100.0f},  // past half the rate: unstable
      {kBandPass, 22050.0f, 44100.0f, 0.49f * 44100.0f},
      {kBandPass, 21800.0f, 44100.0f, 0.49f * 44100.0f},  // the band's ceiling is the low-pass's
      {kBandPass, 21600.0f, 44100.0f, 21600.0f},
      {kLowPass, 20000.0f, 32000.0f, 15680.0f},
      {kLowPass, 20000.0f, 44100.0f, 20000.0f},
      {kLowPass, 40.0f, 44100.0f, 100.0f},
      {kBandPass, 0.2f, 4000.0f, 0.5f},
      {kBandPass, 3.0f, 4000.0f, 3.0f},  // no 10 Hz or 100 Hz floor
      {kBandPass, nan, 4000.0f, 0.5f},
      {kHighPass, nan, 44100.0f, 10.0f},  // NaN becomes 0.5, then the type's floor
      {kLowPass, -std::numeric_limits<float>::infinity(), 44100.0f, 100.0f},
  };
  for (const ClampCase& c : cases) {
    const Biquad f = designed(c.type, c.frequency, engineQ(c.type), c.rate);
    EXPECT_EQ(f.frequency, c.expected) << int(c.type) << " " << c.frequency << " " << c.rate;
    EXPECT_TRUE(coefficientsFinite(f));
  }
}

// Past half the rate the poles would leave the unit circle and the state
// would grow into NaN; a state that went non-finite anyway is cleared by the
// next design (a finite one is kept).
TEST(BiquadDesign, DesignsStayStableAndClearOnlyANonFiniteState) {
  for (int8_t type : {kHighPass, kBandPass}) {
    Biquad f = designed(type, 1e9f, 0.9f, 44100.0f);
    std::vector<float> x(44100, 0.0f);
    x[0] = 1.0f;
    runBiquad(f, x.data(), static_cast<int32_t>(x.size()));
    EXPECT_TRUE(std::isfinite(x.back())) << int(type);
    EXPECT_LT(std::fabs(x.back()), 1e-3f) << int(type);
  }
  Biquad f = designed(kHighPass, 100.0f, 0.9f, 44100.0f);
  f.y1 = std::numeric_limits<float>::quiet_NaN();
  f.x1 = 0.25f;
  designBiquad(f, 44100.0f);
  EXPECT_EQ(f.y1, 0.0f);
  EXPECT_EQ(f.x1, 0.0f);
  f.x1 = 0.25f;
  designBiquad(f, 44100.0f);
  EXPECT_EQ(f.x1, 0.25f);
}

TEST(BiquadDesign, InfiniteFrequencyTakesTheLowPassCeiling) {
  for (int8_t type : {kHighPass, kLowPass, kBandPass}) {
    const Biquad f =
        designed(type, std::numeric_limits<float>::infinity(), engineQ(type), 44100.0f);
    EXPECT_EQ(f.frequency, 0.49f * 44100.0f) << int(type);
    EXPECT_TRUE(coefficientsFinite(f)) << int(type);
  }
}

TEST(BiquadDesign, ZeroQBecomesDefaultAndNegativeQIsKept) {
  const Biquad zero = designed(kLowPass, 1000.0f, 0.0f, 44100.0f);
  const Biquad explicitQ = designed(kLowPass, 1000.0f, 0.707f, 44100.0f);
  EXPECT_EQ(zero.q, 0.707f);
  EXPECT_EQ(zero.b0, explicitQ.b0);
  EXPECT_EQ(zero.a1, explicitQ.a1);
  EXPECT_EQ(zero.a2, explicitQ.a2);
  EXPECT_EQ(designed(kLowPass, 1000.0f, -0.5f, 44100.0f).q, -0.5f);
}

// The margin every stored design keeps from each side of the stability
// triangle (1 + a1 + a2, 1 - a1 + a2, 1 - a2): the recursion's rounding may
// take four units of 2^-24 from a side in one step; two more are kept.
constexpr double kStabilityMargin = 6.0 / 16777216.0;

::testing::AssertionResult holdsMargin(const Biquad& f) {
  const double a1 = f.a1, a2 = f.a2;
  const double sides[3] = {1.0 + a1 + a2, 1.0 - a1 + a2, 1.0 - a2};
  for (double side : sides) {
    if (!(side >= kStabilityMargin)) {
      return ::testing::AssertionFailure() << "a1 " << f.a1 << " a2 " << f.a2 << ": side " << side;
    }
  }
  return ::testing::AssertionSuccess();
}

// Where cos w0 rounds to 1 the requested design is unstable in single
// precision; the design moves up to the nearest frequency whose stored
// coefficients keep the margin, and stays there when designed again. The
// frequency one step below it would not be stable.
TEST(BiquadStability, UnstableDesignsTakeTheNearestStableFrequency) {
  struct Case {
    int8_t type;
    float frequency;
    float rate;
    float atMost;  // where the nearest stable design lies for this rate
  };
  const Case cases[] = {{kBandPass, 0.5f, 44100.0f, 4.0f},
                        {kBandPass, 0.5f, 22050.0f, 2.5f},
                        {kBandPass, 0.5f, 192000.0f, 18.0f},
                        {kBandPass, 1.0f, 96000.0f, 10.0f},
                        {kHighPass, 10.0f, 192000.0f, 17.0f}};
  for (const Case& c : cases) {
    Biquad f = designed(c.type, c.frequency, engineQ(c.type), c.rate);
    const float moved = f.frequency;
    EXPECT_GT(moved, c.frequency) << int(c.type) << " at " << c.rate;
    EXPECT_LE(moved, c.atMost) << int(c.type) << " at " << c.rate;
    EXPECT_TRUE(holdsMargin(f));
    const Biquad again = designed(c.type, moved, engineQ(c.type), c.rate);
    EXPECT_EQ(again.frequency, moved);
    EXPECT_EQ(again.a1, f.a1);
    EXPECT_EQ(again.a2, f.a2);
    const float below = std::nextafter(moved, 0.0f);
    EXPECT_NE(designed(c.type, below, engineQ(c.type), c.rate).frequency, below)
        << "a stable design lies nearer to " << c.frequency << " Hz";
  }
  // Stable requests keep their frequency: the factory programs' 10 Hz high-pass
  // at the highest usual rates, a 5 Hz band at 44.1 kHz.
  EXPECT_EQ(designed(kHighPass, 10.0f, 0.9f, 96000.0f).frequency, 10.0f);
  EXPECT_EQ(designed(kHighPass, 10.0f, 0.9f, 88200.0f).frequency, 10.0f);
  EXPECT_EQ(designed(kBandPass, 5.0f, 0.3f, 44100.0f).frequency, 5.0f);
}

// Every type at frequencies from below its floor to past half the rate, at
// the usual rates and the ends of the range the plug-in accepts: the stored
// coefficients keep the margin, and a full-scale
// burst (noise, a constant, the highest frequency) dies away to an exactly
// silent state, never leaving the finite numbers on the way. Before the
// margin a 0.5 Hz band grew into NaN at 22.05 and 192 kHz and held its state
// for ever at 32 to 88.2 kHz.
TEST(BiquadStability, EveryDesignDecaysToSilenceAfterAFullScaleBurst) {
  constexpr int32_t kBurst = 2048;
  constexpr int32_t kChunk = 4096;
  constexpr int64_t kSilenceLimit = int64_t{1} << 22;  // 95 s at 44.1 kHz
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> fullScale(-1.0f, 1.0f);
  std::vector<std::vector<float>> bursts(3, std::vector<float>(kBurst));
  for (int32_t i = 0; i < kBurst; ++i) {
    bursts[0][i] = fullScale(rng);
    bursts[1][i] = 1.0f;
    bursts[2][i] = (i & 1) ? 1.0f : -1.0f;
  }
  std::vector<float> quiet(kChunk);
  for (float rate : {8000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f,
                     384000.0f}) {
    std::vector<float> frequencies = {0.1f};
    for (float hz = 0.5f; hz < 0.45f * rate; hz *= 2.0f) frequencies.push_back(hz);
    for (float share : {0.45f, 0.49f, 0.495f, 0.499f, 0.4999f, 0.5f, 0.6f, 1.0f, 3.0f}) {
      frequencies.push_back(share * rate);
    }
    frequencies.push_back(std::numeric_limits<float>::infinity());
    for (int8_t type : {kHighPass, kLowPass, kBandPass}) {
      for (float hz : frequencies) {
        Biquad f = designed(type, hz, engineQ(type), rate);
        ASSERT_TRUE(holdsMargin(f)) << int(type) << " " << hz << " Hz at " << rate;
        for (size_t b = 0; b < bursts.size(); ++b) {
          Biquad run = f;
          std::vector<float> block = bursts[b];
          runBiquad(run, block.data(), kBurst);
          bool finite =
              std::all_of(block.begin(), block.end(), [](float v) { return std::isfinite(v); });
          int64_t silent = 0;
          while ((run.x1 != 0.0f || run.x2 != 0.0f || run.y1 != 0.0f || run.y2 != 0.0f) &&
                 silent < kSilenceLimit && finite) {
            std::fill(quiet.begin(), quiet.end(), 0.0f);
            runBiquad(run, quiet.data(), kChunk);
            finite =
                std::all_of(quiet.begin(), quiet.end(), [](float v) { return std::isfinite(v); });
            silent += kChunk;
          }
          EXPECT_TRUE(finite) << int(type) << " " << hz << " Hz at " << rate << ", burst " << b;
          EXPECT_LT(silent, kSilenceLimit)
              << int(type) << " " << hz << " Hz (designed at " << f.frequency << ") at " << rate
              << ", burst " << b << " never falls silent";
        }
      }
    }
  }
}

TEST(BiquadDesign, RateZeroChangesNothing) {
  Biquad f = designed(kLowPass, 1000.0f, 0.9f, 44100.0f);
  const Biquad before = f;
  f.frequency = 20.0f;  // would be clamped by a real design
  f.q = 0.0f;
  designBiquad(f, 0.0f);
  EXPECT_EQ(f.frequency, 20.0f);
  EXPECT_EQ(f.q, 0.0f);
  EXPECT_EQ(f.b0, before.b0);
  EXPECT_EQ(f.a1, before.a1);
}

TEST(BiquadDesign, BandPassIsAntisymmetricWithUnitPeak) {
  const Biquad f = designed(kBandPass, 1500.0f, 0.3f, 44100.0f);
  EXPECT_EQ(f.b1, 0.0f);
  EXPECT_EQ(f.b2, -f.b0);
  EXPECT_NEAR(gainAt(f, 1500.0, 44100.0), 1.0, 1e-3);
  EXPECT_LT(gainAt(f, 750.0, 44100.0), 0.2);
}

TEST(BiquadDesign, ResponsesHaveTheRightShape) {
  const Biquad hp = designed(kHighPass, 1000.0f, 0.9f, 44100.0f);
  EXPECT_LT(gainAt(hp, 50.0, 44100.0), 0.01);
  EXPECT_NEAR(gainAt(hp, 15000.0, 44100.0), 1.0, 0.02);
  const Biquad lp = designed(kLowPass, 1000.0f, 0.9f, 44100.0f);
  EXPECT_NEAR(gainAt(lp, 20.0, 44100.0), 1.0, 1e-3);
  EXPECT_LT(gainAt(lp, 15000.0, 44100.0), 0.01);
}

// The low-pass feedback term takes its cosine in double precision, the other
// terms the single-precision cosine (the correctly rounded one, the same on
// every platform); a fine sweep pins every coefficient of both forms.
TEST(BiquadDesign, LowPassFeedbackUsesDoubleCosine) {
  for (float hz = 100.0f; hz < 20000.0f; hz *= 1.001f) {
    const Biquad f = designed(kLowPass, hz, 0.9f, 44100.0f);
    const float w0 = static_cast<float>(6.283185307179586 * hz / 44100.0);
    const float alpha = sinSingle(w0) / (2.0f * 0.9f);
    const float inverseA0 = 1.0f / (1.0f + alpha);
    const float a1 = static_cast<float>(-2.0 * std::cos(static_cast<double>(w0))) * inverseA0;
    EXPECT_EQ(f.a1, a1) << hz;
    EXPECT_EQ(f.b0, (1.0f - cosSingle(w0)) / 2.0f * inverseA0) << hz;
  }
}

TEST(BiquadDesign, DegenerateQKeepsPreviousCoefficients) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A negative q puts a pole outside the circle at every frequency: no stable
  // design is near, so the stable one in force stays.
  struct Case {
    int8_t type;
    float q;
  } cases[] = {{kLowPass, nan},     {kBandPass, nan},  {kBandPass, inf},
               {kHighPass, 1e-45f}, {kLowPass, -0.5f}, {kBandPass, -0.3f}};
  for (const auto& c : cases) {
    Biquad f = designed(c.type, 1000.0f, 0.9f, 44100.0f);
    const Biquad before = f;
    f.q = c.q;
    designBiquad(f, 44100.0f);
    EXPECT_TRUE(coefficientsFinite(f)) << int(c.type) << " " << c.q;
    EXPECT_EQ(f.b0, before.b0);
    EXPECT_EQ(f.a2, before.a2);
  }
}

TEST(BiquadRun, TinyInputIsFlushedAndWrittenBack) {
  Biquad f;
  initBiquad(f, kLowPass, 1000.0f, 0.9f);
  designBiquad(f, 44100.0f);
  float samples[4] = {1e-30f, -1e-30f, 1e-26f, 0.0f};
  runBiquad(f, samples, 4);
  for (float s : samples) EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(f.x1, 0.0f);
  EXPECT_EQ(f.y1, 0.0f);
}

// The output history is flushed as a pair: a tiny y1 is kept while y2 still
// carries a swing (zeroing it alone kicks a low high-pass into a residue that
// never dies), and both go once both are tiny.
TEST(BiquadRun, OutputHistoryIsFlushedAsAPair) {
  Biquad f;
  initBiquad(f, kHighPass, 100.0f, 0.9f);
  designBiquad(f, 44100.0f);
  f.y1 = 1e-26f;
  f.y2 = 0.5f;
  float s[1] = {0.0f};
  runBiquad(f, s, 1);
  EXPECT_EQ(s[0], 0.0f - f.a1 * 1e-26f - f.a2 * 0.5f);
  f.x1 = f.x2 = 0.0f;
  f.y1 = 1e-26f;
  f.y2 = -1e-27f;
  s[0] = 0.0f;
  runBiquad(f, s, 1);
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(f.y2, 0.0f);
}

TEST(BiquadRun, MatchesDirectFormOneAcrossBlocks) {
  Biquad f;
  initBiquad(f, kHighPass, 200.0f, 0.9f);
  designBiquad(f, 48000.0f);
  std::vector<float> in(300);
  for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.05f * static_cast<float>(i));
  std::vector<float> out = in;
  runBiquad(f, out.data(), 100);  // split runs must continue the state
  runBiquad(f, out.data() + 100, 200);
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const float y = f.b0 * in[i] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
    x2 = x1;
    x1 = in[i];
    y2 = y1;
    y1 = y;
    ASSERT_EQ(out[i], y) << i;
  }
}

TEST(BiquadRun, RedesignKeepsState) {
  Biquad f;
  initBiquad(f, kLowPass, 1000.0f, 0.9f);
  designBiquad(f, 44100.0f);
  float s[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  runBiquad(f, s, 8);
  const float y1 = f.y1, x1 = f.x1;
  f.frequency = 3000.0f;
  designBiquad(f, 44100.0f);
  EXPECT_EQ(f.y1, y1);
  EXPECT_EQ(f.x1, x1);
}

TEST(BiquadRun, DecayReachesExactZeroWithoutDenormals) {
  Biquad f;
  initBiquad(f, kBandPass, 1500.0f, 0.3f);
  designBiquad(f, 44100.0f);
  std::vector<float> s(44100, 0.0f);
  s[0] = 1.0f;
  runBiquad(f, s.data(), static_cast<int32_t>(s.size()));
  for (float v : s) ASSERT_FALSE(v != 0.0f && std::fabs(v) < std::numeric_limits<float>::min());
  EXPECT_EQ(s.back(), 0.0f);
  EXPECT_EQ(f.y1, 0.0f);
  EXPECT_EQ(f.y2, 0.0f);
}

}  // namespace
}  // namespace corvane
