/*
 * Fills the caller's arrays with note steps, taken from whole-sample periods, and with two
 * sine-shaped tables built on sinSingle. The table fills write nothing for a null pointer or a
 * length that is not positive.
 */
#include "dsp/rate_tables.h"

#include <cmath>

#include "dsp/numeric.h"
#include "dsp/single_math.h"

namespace corvane {

namespace {

constexpr float kStepScale = 0.01f;  // one table position per sample is 100 Hz

}  // namespace

void computeNoteSteps(float sampleRate, const float noteFrequency[128], float noteStep[128]) {
  const float b = sampleRate * kStepScale;
  for (int k = 0; k < 128; ++k) {
    // At 44,100 Hz, a 440 Hz note gives trunc(100.23 + 0.5) = 100 samples and a step of 441 / 100
    // = 4.41.
    const int32_t period =
        sampleRate > 0.0f ? truncToInt32(sampleRate / noteFrequency[k] + 0.5f) : 0;
    noteStep[k] = period > 0 ? b / static_cast<float>(period) : 0.0f;
  }
}

void fillLfoTable(float* table, int32_t n) {
  if (table == nullptr || n <= 0) return;
  const float step = static_cast<float>(kTwoPi / static_cast<double>(n));
  for (int32_t i = 0; i < n; ++i) table[i] = sinSingle(static_cast<float>(i) * step);
}

void fillCurveTable(float* table, int32_t m) {
  if (table == nullptr || m <= 0) return;
  const float step = static_cast<float>(kPi / static_cast<double>(m));
  for (int32_t j = 0; j < m; ++j) {
    const float angle = static_cast<float>(j) * step;
    const float s = sinSingle(static_cast<float>(static_cast<double>(angle) - kHalfPi));
    // Brings -1..1 into 0..1: j = 0 gives 0 and j = m/2 gives 0.5, while the full 1 belongs to j =
    // m, just past the end.
    table[j] = (s + 1.0f) * 0.5f;
  }
}

}  // namespace corvane
