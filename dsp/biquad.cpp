#include "dsp/biquad.h"

#include <cmath>

#include "dsp/numeric.h"
#include "dsp/single_math.h"

namespace corvane {

namespace {

constexpr float kDefaultQ = 0.707f;       // stands in for a q of exactly 0
constexpr float kLowestFrequency = 0.5f;  // also what a frequency that is not a number becomes
constexpr float kHighPassFloor = 10.0f;
constexpr float kLowPassFloor = 100.0f;
constexpr float kLowPassCeiling = 0.49f;  // times the sample rate
constexpr float kHalfLn2 = 0.3465736f;
constexpr float kQuarter = 0.25f;

void clampFrequency(Biquad& filter, float sampleRate) {
  if (!(filter.frequency >= kLowestFrequency)) filter.frequency = kLowestFrequency;
  // An infinite frequency (only a damaged record can hold one) would make w0
  // infinite and every coefficient NaN; it gets the highest setting any type
  // accepts, the low-pass ceiling.
  if (std::isinf(filter.frequency)) filter.frequency = kLowPassCeiling * sampleRate;
  if (filter.type == kHighPass) {
    if (filter.frequency < kHighPassFloor) filter.frequency = kHighPassFloor;
    // At or above half the rate the formulas describe no filter: w0 passes pi,
    // alpha turns negative and the poles leave the unit circle, so the state
    // would grow until it is not a number. Only a damaged record gets here.
    if (filter.frequency >= 0.5f * sampleRate) filter.frequency = kLowPassCeiling * sampleRate;
  } else if (filter.type == kBandPass) {
    // The bandwidth form widens without bound as w0 nears pi: past the
    // low-pass ceiling the design collapses into poles at z = 1 and -1 that
    // the zeros nearly cancel, whose state then takes minutes to die away
    // (and past half the rate the poles leave the circle). Only a damaged
    // record asks for a band up there; it gets the ceiling.
    if (filter.frequency > kLowPassCeiling * sampleRate) {
      filter.frequency = kLowPassCeiling * sampleRate;
    }
  } else if (filter.type == kLowPass) {
    if (filter.frequency < kLowPassFloor) filter.frequency = kLowPassFloor;
    if (filter.frequency > kLowPassCeiling * sampleRate) {
      filter.frequency = kLowPassCeiling * sampleRate;
    }
  }
}

struct Coefficients {
  float b0, b1, b2, a1, a2;
};

// The cookbook formulas for the filter's type and q at this frequency, each
// coefficient divided by a0 and flushed; false when there is no formula for
// the type or a coefficient is not finite.
bool computeCoefficients(const Biquad& filter, float frequency, float sampleRate,
                         Coefficients& out) {
  const float w0 =
      static_cast<float>(kTwoPi * static_cast<double>(frequency) / static_cast<double>(sampleRate));
  const float sinW0 = sinSingle(w0);
  const float cosW0 = cosSingle(w0);

  float b0, b1, b2, a0, a1, a2;
  if (filter.type == kHighPass || filter.type == kLowPass) {
    const float alpha = sinW0 / (2.0f * filter.q);
    a0 = 1.0f + alpha;
    a2 = 1.0f - alpha;
    if (filter.type == kHighPass) {
      b0 = (1.0f + cosW0) / 2.0f;
      b1 = -(1.0f + cosW0);
      a1 = -2.0f * cosW0;
    } else {
      b0 = (1.0f - cosW0) / 2.0f;
      b1 = 1.0f - cosW0;
      a1 = static_cast<float>(-2.0 * std::cos(static_cast<double>(w0)));
    }
    b2 = b0;
  } else if (filter.type == kBandPass) {
    const float alpha = sinW0 * sinhSingle(kHalfLn2 * filter.q * w0 / sinW0);
    b0 = alpha;
    b1 = 0.0f;
    b2 = -alpha;
    a0 = 1.0f + alpha;
    a1 = -2.0f * cosW0;
    a2 = 1.0f - alpha;
  } else {
    return false;
  }

  const float inverseA0 = 1.0f / a0;
  out = {flushTiny(b0 * inverseA0), flushTiny(b1 * inverseA0), flushTiny(b2 * inverseA0),
         flushTiny(a1 * inverseA0), flushTiny(a2 * inverseA0)};
  return isFinite(out.b0) && isFinite(out.b1) && isFinite(out.b2) && isFinite(out.a1) &&
         isFinite(out.a2);
}

// Poles inside the unit circle in exact arithmetic are not enough: where cos w0
// rounds to 1 (a band-pass near its 0.5 Hz floor, a 10 Hz high-pass at high
// rates) or to -1, the stored coefficients put a pole on or just outside the
// circle, and the state grows until it is not a number. The recursion rounds
// its two products and their difference, which can cost 1 + a1 + a2 (and
// 1 - a1 + a2) up to four units of 2^-24 in a step; two more keep the slowest
// mode contracting (designs two units inside decay in every sweep, one unit
// inside do not always). The sides of the stability triangle, evaluated
// exactly in double, must each keep that margin.
constexpr double kStabilityMargin = 6.0 / 16777216.0;

bool holdsStabilityMargin(const Coefficients& c) {
  const double a1 = c.a1;
  const double a2 = c.a2;
  return 1.0 + a1 + a2 >= kStabilityMargin && 1.0 - a1 + a2 >= kStabilityMargin &&
         1.0 - a2 >= kStabilityMargin;
}

// At a quarter of the rate every formula is far inside the triangle (for any
// positive q). Bisecting towards it from the requested frequency ends on the
// stable design next to the edge: the nearest one the arithmetic can hold.
// False when even the quarter rate is unstable (a q no engine filter has).
bool nearestStableFrequency(const Biquad& filter, float sampleRate, float& frequency,
                            Coefficients& c) {
  constexpr int kMaxHalvings = 64;  // a float interval is one unit wide sooner
  float good = kQuarter * sampleRate;
  if (!computeCoefficients(filter, good, sampleRate, c) || !holdsStabilityMargin(c)) {
    return false;
  }
  float bad = filter.frequency;
  for (int i = 0; i < kMaxHalvings; ++i) {
    const float middle = bad + (good - bad) * 0.5f;
    if (middle == bad || middle == good) break;
    Coefficients trial;
    if (computeCoefficients(filter, middle, sampleRate, trial) && holdsStabilityMargin(trial)) {
      good = middle;
      c = trial;
    } else {
      bad = middle;
    }
  }
  frequency = good;
  return true;
}

}  // namespace

void initBiquad(Biquad& filter, int8_t type, float frequency, float q) {
  filter = Biquad{};
  filter.type = type;
  filter.frequency = frequency;
  filter.q = q;
}

void clearBiquad(Biquad& filter) {
  filter.x1 = filter.x2 = 0.0f;
  filter.y1 = filter.y2 = 0.0f;
}

BiquadDesign designFor(int8_t type, float frequency, float q, float sampleRate) {
  BiquadDesign design{};
  if (sampleRate == 0.0f) return design;
  design.usable = true;
  // The formulas read the settings alone, never the running state.
  Biquad settings{};
  settings.type = type;
  settings.q = q == 0.0f ? kDefaultQ : q;
  settings.frequency = frequency;
  clampFrequency(settings, sampleRate);
  design.q = settings.q;
  design.frequency = settings.frequency;

  // A degenerate setting (no formula for the type, a q that is not a number,
  // a0 of 0, an overflowing sinh) must not put a NaN into the state, where it
  // would stay for good: such a design keeps the coefficients in force, as a
  // rate of 0 does.
  Coefficients c;
  if (!computeCoefficients(settings, settings.frequency, sampleRate, c)) return design;
  if (!holdsStabilityMargin(c)) {
    float stableFrequency;
    if (!nearestStableFrequency(settings, sampleRate, stableFrequency, c)) return design;
    design.frequency = stableFrequency;
  }
  design.coefficients = true;
  design.b0 = c.b0;
  design.b1 = c.b1;
  design.b2 = c.b2;
  design.a1 = c.a1;
  design.a2 = c.a2;
  return design;
}

void installDesign(Biquad& filter, const BiquadDesign& design) {
  if (!design.usable) return;
  // A running state is kept across designs, but one that is no longer finite
  // can never decay again; the new design is where it starts clean.
  if (!isFinite(filter.x1) || !isFinite(filter.x2) || !isFinite(filter.y1) ||
      !isFinite(filter.y2)) {
    filter.x1 = filter.x2 = filter.y1 = filter.y2 = 0.0f;
  }
  filter.q = design.q;
  filter.frequency = design.frequency;
  if (!design.coefficients) return;
  filter.b0 = design.b0;
  filter.b1 = design.b1;
  filter.b2 = design.b2;
  filter.a1 = design.a1;
  filter.a2 = design.a2;
}

void designBiquad(Biquad& filter, float sampleRate) {
  installDesign(filter, designFor(filter.type, filter.frequency, filter.q, sampleRate));
}

void runBiquad(Biquad& filter, float* samples, int32_t count) {
  if (samples == nullptr) return;
  BiquadRun run = startBiquadRun(filter);
  for (int32_t i = 0; i < count; ++i) samples[i] = stepBiquad(run, samples[i]);
  endBiquadRun(run, filter);
}

}  // namespace corvane
