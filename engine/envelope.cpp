#include "engine/envelope.h"

#include <cstdint>

#include "dsp/numeric.h"

namespace corvane {

namespace {

constexpr float kTenth = 0.1f;
constexpr int64_t kUsPerMs = 1000;
constexpr int8_t kKeyScalingFloor = -100;  // -128 has no positive twin

// Stored times come from host chunks and text files: the microsecond ends are
// summed in 64 bits and saturated instead of overflowing.
int32_t toMicroseconds(int32_t ms) { return saturateToInt32(int64_t{ms} * kUsPerMs); }

float inverseOf(int64_t duration) {
  return duration == 0 ? 1.0f : 1.0f / static_cast<float>(duration);
}

// The slope of an empty key side is never read; avoid forming inf or NaN.
float slopeFor(float amount, int32_t span) {
  return span == 0 ? 0.0f : amount / static_cast<float>(span);
}

}  // namespace

int32_t prepareEnvelope(Voice& voice, const EnvelopeParams& params, int32_t index,
                        const float* curve, int32_t curveSize) {
  if (index < 0 || index >= voice.envelopeCount || voice.envelopes == nullptr) return 1;
  PreparedEnvelope& env = voice.envelopes[index];

  const int8_t keyScaling = params.keyScaling == -128 ? kKeyScalingFloor : params.keyScaling;
  env.keySplit = params.keySplit;
  const float amount = static_cast<float>(keyScaling) * kTenth;
  env.slopeAbove = slopeFor(amount, 127 - env.keySplit);
  env.slopeBelow = slopeFor(amount, env.keySplit);

  for (int j = 0; j < 5; ++j) env.levels[j] = static_cast<float>(params.levels[j]) * kPercent;

  int64_t previousEnd = 0;
  for (int j = 0; j < 4; ++j) {
    const int32_t end = saturateToInt32(previousEnd + int64_t{toMicroseconds(params.times[j])});
    env.segmentEnds[j] = end;
    env.inverseDurations[j] = inverseOf(int64_t{end} - previousEnd);
    previousEnd = end;
  }
  env.releaseUs = toMicroseconds(params.releaseTime);
  env.inverseRelease = inverseOf(env.releaseUs);

  env.riseCurve = curve;
  env.riseCurveSize = curveSize;
  voice.heldLevels[index] = 0.0f;
  return 0;
}

}  // namespace corvane
