#include "dsp/waveshaper.h"

#include <cmath>
#include <cstdlib>

#include "dsp/single_math.h"

namespace corvane {

namespace {

constexpr int32_t kShapeLength = 512;
constexpr float kShapeStep = 0.0048828125f;  // 2.5 / 512
constexpr float kInverseAtan2_5 = 0.8401314f;
constexpr float kInputScale = 0.15f;

}  // namespace

void initWaveshaper(Waveshaper& shaper) {
  shaper.shapeLength = 0;
  shaper.shapeTable = nullptr;
  shaper.drive = 1.0f;
}

bool buildWaveshaper(Waveshaper& shaper) {
  freeWaveshaper(shaper);
  float* table = static_cast<float*>(std::malloc(sizeof(float) * kShapeLength));
  if (table == nullptr) return false;
  for (int32_t i = 0; i < kShapeLength; ++i) {
    table[i] = atanSingle(static_cast<float>(i) * kShapeStep) * kInverseAtan2_5;
  }
  shaper.shapeTable = table;
  shaper.shapeLength = kShapeLength;
  return true;
}

void freeWaveshaper(Waveshaper& shaper) {
  std::free(shaper.shapeTable);
  shaper.shapeTable = nullptr;
  shaper.shapeLength = 0;
}

void runShaper(const Waveshaper& shaper, float* samples, int32_t count) {
  const float* const t = shaper.shapeTable;
  const int32_t n = shaper.shapeLength;
  if (t == nullptr || n < 2 || samples == nullptr) return;
  const float lastIndex = static_cast<float>(n - 1);
  const float tableEnd = static_cast<float>(n - 2);
  const float last = t[n - 1];
  const float lastSlope = t[n - 1] - t[n - 2];
  const float scale = static_cast<float>(n);
  for (int32_t k = 0; k < count; ++k) {
    const float x = samples[k];
    const float e = std::fabs(x * shaper.drive) * kInputScale * scale;
    float y;
    // Written so that NaN and infinity fail the test: no index is ever formed
    // from them, they take the straight continuation.
    if (e < tableEnd) {
      const int32_t i = static_cast<int32_t>(e);
      y = t[i] + (t[i + 1] - t[i]) * (e - static_cast<float>(i));
    } else {
      y = last + lastSlope * (e - lastIndex);
    }
    samples[k] = x >= 0.0f ? y : -y;
  }
}

}  // namespace corvane
