#include "dsp/wavetable.h"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.h"
#include "dsp/single_math.h"

namespace corvane {

namespace {

constexpr float kTaperScale = 0.005f;  // w percent of half the table
constexpr float kPeakTarget = 0.95f;
// A record (chunk or text file) may ask a stack for up to 2^31 partials, and
// each partial summed costs a sine per sample: 1,024 of them in each of the
// four components took 28 ms to apply at 44.1 kHz and 275 ms at 384 kHz,
// whatever thread applied the program (a host's audio thread, at project
// load and from automation). The walk of the partials' ratios stops after
// kMaxPartialsWalked; a partial above half the cycle cannot be represented by
// the cycle (it would alias onto a lower one) and is dropped; of the rest the
// first kMaxPartialsSummed are summed. The cap is one number for every
// kernel, since the sound must not depend on the processor, so it is set by
// the slowest common one: at 384 kHz four stacks of 32 take up to 3.4 ms with
// the sines in AVX2 lanes (dsp/fast_sine.h), where 64 took 6.8 ms (3.9 with
// AVX-512); SSE2 alone takes 7 ms even at 32. A sawtooth or organ stack a
// user may have stored, of tens of partials, keeps them all.
// The factory programs stack at most five partials, all far below half a cycle.
constexpr int32_t kMaxPartialsWalked = 1024;

// Per-sample angle in double, rounded to single, as every shape forms it.
inline float perSampleAngle(double cyclesTimesTwoPi, int32_t length) {
  return static_cast<float>(cyclesTimesTwoPi / static_cast<double>(length));
}

// The sines of a stretch of arguments at a time, on the stack: angles[j] is
// formed by the caller for j < count, then values[j] = sinSingle(angles[j]).
struct SineStretch {
  static constexpr int32_t kLength = 256;
  float angles[kLength];
  float values[kLength];
};

void pmSine(const WaveComponent& c, int32_t lc, float* s, const TableSines& sines) {
  const float m = perSampleAngle(kTwoPi * static_cast<double>(c.shape[0]), lc);
  const float d = static_cast<float>(kTwoPi * static_cast<double>(c.shape[1]));
  const float w = perSampleAngle(kTwoPi, lc);
  SineStretch t;
  for (int32_t start = 0; start < lc; start += SineStretch::kLength) {
    const int32_t count = std::min(SineStretch::kLength, lc - start);
    for (int32_t j = 0; j < count; ++j) t.angles[j] = static_cast<float>(start + j) * m;
    sines.block(t.angles, t.values, count);
    for (int32_t j = 0; j < count; ++j) {
      t.angles[j] = static_cast<float>(start + j) * w + t.values[j] * d;
    }
    sines.block(t.angles, s + start, count);
  }
}

// One trapezoid stage: value(j, n) for j = 0 .. n-1, stopping at the end of the cycle.
template <typename Value>
void stage(float* s, int32_t lc, int32_t& position, int32_t n, Value value) {
  if (n <= 0) return;
  for (int32_t j = 0; j < n && position < lc; ++j) s[position++] = value(j, n);
}

// Returns false when the shares sum to 0 and the cycle adds nothing.
bool trapezoid(const WaveComponent& c, int32_t lc, float* s, bool cosine) {
  float sum = 0.0f;
  for (int k = 0; k < 7; ++k) sum += c.shape[k];
  if (sum == 0.0f) return false;
  const float inverseSum = 1.0f / sum;
  int32_t n[6];
  for (int k = 0; k < 6; ++k) {
    n[k] = truncToInt32(c.shape[k] * static_cast<float>(lc) * inverseSum);
  }
  const auto angle = [](int32_t j, int32_t len) {
    return static_cast<float>(j) * static_cast<float>(kPi / static_cast<double>(len));
  };
  const auto fj = [](int32_t j) { return static_cast<float>(j); };
  const auto inv = [](int32_t len) { return 1.0f / static_cast<float>(len); };

  int32_t pos = 0;
  if (cosine) {
    stage(s, lc, pos, n[0],
          [&](int32_t j, int32_t l) { return (1.0f - cosSingle(angle(j, l))) * 0.5f; });
    stage(s, lc, pos, n[1], [](int32_t, int32_t) { return 1.0f; });
    stage(s, lc, pos, n[2],
          [&](int32_t j, int32_t l) { return (cosSingle(angle(j, l)) + 1.0f) * 0.5f; });
    stage(s, lc, pos, n[3], [](int32_t, int32_t) { return 0.0f; });
    stage(s, lc, pos, n[4],
          [&](int32_t j, int32_t l) { return (cosSingle(angle(j, l)) - 1.0f) * 0.5f; });
    stage(s, lc, pos, n[5], [](int32_t, int32_t) { return -1.0f; });
    stage(s, lc, pos, lc - pos,
          [&](int32_t j, int32_t l) { return (-1.0f - cosSingle(angle(j, l))) * 0.5f; });
  } else {
    stage(s, lc, pos, n[0], [&](int32_t j, int32_t l) { return fj(j) * inv(l); });
    stage(s, lc, pos, n[1], [](int32_t, int32_t) { return 1.0f; });
    stage(s, lc, pos, n[2], [&](int32_t j, int32_t l) { return 1.0f - fj(j) * inv(l); });
    stage(s, lc, pos, n[3], [](int32_t, int32_t) { return 0.0f; });
    stage(s, lc, pos, n[4],
          [&](int32_t j, int32_t l) { return (-1.0f / static_cast<float>(l)) * fj(j); });
    stage(s, lc, pos, n[5], [](int32_t, int32_t) { return -1.0f; });
    stage(s, lc, pos, lc - pos, [&](int32_t j, int32_t l) { return fj(j) * inv(l) - 1.0f; });
  }
  return true;
}

// Returns false when the count is negative and the component adds nothing.
bool partialStack(const WaveComponent& c, int32_t lc, float* s, const TableSines& sines) {
  for (int32_t i = 0; i < lc; ++i) s[i] = 0.0f;
  int32_t count = truncToInt32(c.shape[2]);
  if (count < 0) return false;
  if (count == 0) count = 1;
  if (count > kMaxPartialsWalked) count = kMaxPartialsWalked;
  const float amplitude = c.shape[2] == 0.0f ? 1.0f : 1.0f / c.shape[2];
  const auto cycle = static_cast<float>(lc);
  float ratio = c.shape[0];
  int32_t summed = 0;
  for (int32_t p = 0; p < count && summed < kMaxPartialsSummed; ++p) {
    // Not a number, an infinity and every ratio past half the cycle fail this.
    if (std::fabs(ratio) * 2.0f <= cycle) {
      sines.addPartial(s, lc, perSampleAngle(kTwoPi * static_cast<double>(ratio), lc), amplitude);
      ++summed;
    }
    ratio += c.shape[1];
  }
  return true;
}

// Each step holds the sine of its first position: every position's sine is
// taken, and the held ones are then overwritten.
void steppedSine(const WaveComponent& c, int32_t lc, float* s, const TableSines& sines) {
  const float step = perSampleAngle(kTwoPi * static_cast<double>(c.shape[0]), lc);
  const float hold = c.shape[1];
  SineStretch t;
  for (int32_t start = 0; start < lc; start += SineStretch::kLength) {
    const int32_t count = std::min(SineStretch::kLength, lc - start);
    for (int32_t j = 0; j < count; ++j) t.angles[j] = static_cast<float>(start + j) * step;
    sines.block(t.angles, s + start, count);
  }
  int32_t i = 0;
  while (i < lc) {
    const float v = s[i];
    if (hold > 0.0f) {
      int32_t copies = 0;
      while (i + 1 < lc) {
        s[++i] = v;
        ++copies;
        if (static_cast<float>(copies) >= hold) break;
      }
    }
    ++i;
  }
}

// Generates one cycle into the scratch; false when this cycle adds nothing.
bool generateCycle(const WaveComponent& c, int32_t lc, float* s, const TableSines& sines) {
  switch (c.kind) {
    case PmSine:
      pmSine(c, lc, s, sines);
      return true;
    case LinearTrapezoid:
      return trapezoid(c, lc, s, false);
    case CosineTrapezoid:
      return trapezoid(c, lc, s, true);
    case PartialStack:
      return partialStack(c, lc, s, sines);
    case SteppedSine:
      steppedSine(c, lc, s, sines);
      return true;
    default:
      return false;
  }
}

// A damaged record (non-finite or overflowing levels and shape values) can make
// a table non-finite; the voices would then feed NaN into the filters, whose
// state would keep it for good. Such a table is silenced instead.
void silenceIfNotFinite(float* table, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (!isFinite(table[i])) {
      clearTable(table, n);
      return;
    }
  }
}

}  // namespace

void clearTable(float* table, int32_t n) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < n; ++i) table[i] = 0.0f;
}

void addWaveComponent(const WaveComponent& component, int32_t n, float* table, float* scratch,
                      const TableSines& sines) {
  if (table == nullptr || scratch == nullptr || n <= 0) return;
  if (component.kind < PmSine || component.kind > SteppedSine) return;
  int32_t repeats = component.repeats < 0 ? -int32_t{component.repeats} : component.repeats;
  if (repeats == 0) repeats = 1;
  if (repeats > kMaxRepeats) repeats = kMaxRepeats;
  const int32_t length = n / repeats;
  int32_t start = 0;
  for (int32_t cycle = 0; cycle < repeats; ++cycle) {
    const int32_t lc = cycle + 1 < repeats ? length : n - length * (repeats - 1);
    if (lc > 0 && generateCycle(component, lc, scratch, sines)) {
      for (int32_t i = 0; i < lc; ++i) table[start + i] += scratch[i] * component.level;
    }
    start += lc;
  }
}

void taperTable(int32_t n, float* table, int8_t windowAmount) {
  if (table == nullptr || n <= 0 || windowAmount == 0) return;
  int32_t ramp =
      truncToInt32(static_cast<float>(n) * kTaperScale * static_cast<float>(windowAmount));
  if (ramp <= 0) return;
  if (ramp > n) ramp = n;
  const float step = static_cast<float>(kPi / static_cast<double>(ramp));
  for (int32_t i = 0; i < ramp; ++i) {
    const float g = (1.0f - cosSingle(static_cast<float>(i) * step)) * 0.5f;
    table[i] *= g;
    table[n - 1 - i] *= g;
  }
}

void normaliseTable(int32_t n, float* table) {
  if (table == nullptr || n <= 0) return;
  float peak = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float a = std::fabs(table[i]);
    if (a > peak) peak = a;
  }
  if (peak == 0.0f) return;
  const float scale = kPeakTarget / peak;
  if (isFinite(scale)) {
    for (int32_t i = 0; i < n; ++i) table[i] *= scale;
  } else {
    // A subnormal peak overflows 0.95/peak; dividing first keeps the zeros zero.
    for (int32_t i = 0; i < n; ++i) table[i] = table[i] / peak * kPeakTarget;
  }
}

void buildCarrierTable(const WaveComponent components[3], int8_t windowAmount, float* table,
                       int32_t n, float* scratch, const TableSines& sines) {
  if (table == nullptr || n <= 0) return;
  clearTable(table, n);
  for (int k = 0; k < 3; ++k) addWaveComponent(components[k], n, table, scratch, sines);
  taperTable(n, table, windowAmount);
  normaliseTable(n, table);
  silenceIfNotFinite(table, n);
}

void buildModulatorTable(const WaveComponent& component, float* table, int32_t n, float* scratch,
                         const TableSines& sines) {
  if (table == nullptr || n <= 0) return;
  clearTable(table, n);
  addWaveComponent(component, n, table, scratch, sines);
  silenceIfNotFinite(table, n);
}

}  // namespace corvane
