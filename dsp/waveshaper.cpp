#include "dsp/waveshaper.h"

#include "dsp/single_math.h"
#include "dsp/storage.h"

namespace corvane {

namespace {

constexpr int32_t kShapeLength = 512;
constexpr float kShapeStep = 2.5f / 512.0f;  // the table spans atan of 0 to just under 2.5
// 1 / atan(2.5) in float (atan is not constexpr): the top entry comes out near 1.
constexpr float kInverseAtanTop = 0.8401314f;

}  // namespace

void initWaveshaper(Waveshaper& shaper) {
  shaper.shapeLength = 0;
  shaper.shapeTable = nullptr;
  shaper.drive = 1.0f;
}

bool buildWaveshaper(Waveshaper& shaper) {
  freeWaveshaper(shaper);
  float* table = allocateArray<float>(kShapeLength);
  if (table == nullptr) return false;
  for (int32_t i = 0; i < kShapeLength; ++i) {
    table[i] = atanSingle(static_cast<float>(i) * kShapeStep) * kInverseAtanTop;
  }
  shaper.shapeTable = table;
  shaper.shapeLength = kShapeLength;
  return true;
}

void freeWaveshaper(Waveshaper& shaper) {
  releaseBlock(shaper.shapeTable);
  shaper.shapeTable = nullptr;
  shaper.shapeLength = 0;
}

void runWaveshaper(const Waveshaper& shaper, float* samples, int32_t count) {
  if (!waveshaperBuilt(shaper) || samples == nullptr) return;
  const WaveshaperRun run = startWaveshaperRun(shaper);
  for (int32_t k = 0; k < count; ++k) samples[k] = shapeSample(run, samples[k]);
}

}  // namespace corvane
