// The voice's envelope generator: five levels, four held segments shaped by
// the engine's rise curve, a straight release, a time axis scaled by the key.
#pragma once

#include <cstdint>

#include "dsp/numeric.h"
#include "engine/engine.h"
#include "engine/program_record.h"

namespace corvane {

// Fills envelope `index` of the voice from already velocity/time-scaled
// parameters; returns 1 (and writes nothing) when index >= envelopeCount.
int32_t prepareEnvelope(Voice& voice, const EnvelopeParams& params, int32_t index,
                        const float* curve, int32_t curveSize);

namespace envelope_detail {

// A key factor below this is a zero that rounding missed (the residue reaches
// 2^-23 for some records); the smallest factor any record gives away from zero
// is about 4e-4, and 1/1270 for settings in range.
constexpr float kSmallestRunningKeyFactor = 1e-5f;

// Negative key-scaled time (only with extreme key scaling) and rounding at the
// segment ends must never index outside the curve.
inline float clampUnit(float x) {
  if (!(x >= 0.0f)) return 0.0f;
  return x > 1.0f ? 1.0f : x;
}

inline float readCurve(const PreparedEnvelope& env, float x) {
  const int32_t m = env.riseCurveSize;
  if (m <= 0 || env.riseCurve == nullptr) return x;
  const float y = x * static_cast<float>(m);
  const int32_t i = truncToInt32(y);
  if (i + 1 >= m) return 1.0f;
  const float f = y - static_cast<float>(i);
  return env.riseCurve[i] + (env.riseCurve[i + 1] - env.riseCurve[i]) * f;
}

inline float heldLevel(const PreparedEnvelope& env, float tau) {
  const float e0 = static_cast<float>(env.segmentEnds[0]);
  const float e1 = static_cast<float>(env.segmentEnds[1]);
  const float e2 = static_cast<float>(env.segmentEnds[2]);
  const float e3 = static_cast<float>(env.segmentEnds[3]);
  float start;
  float goal;
  float x;
  if (tau > e3) {
    start = env.levels[3];
    goal = env.levels[3];
    x = 0.0f;
  } else if (tau > e2) {
    start = env.levels[2];
    goal = env.levels[3];
    x = (tau - e2) * env.inverseDurations[3];
  } else if (tau > e1) {
    start = env.levels[1];
    goal = env.levels[2];
    x = (tau - e1) * env.inverseDurations[2];
  } else if (tau > e0) {
    start = env.levels[1];
    goal = env.levels[1];
    x = (tau - e0) * env.inverseDurations[1];
  } else {
    start = env.levels[0];
    goal = env.levels[1];
    x = tau * env.inverseDurations[0];
  }
  const float c = readCurve(env, clampUnit(x));
  return start + (goal - start) * c;
}

}  // namespace envelope_detail

// Level of envelope `index` at the voice's elapsed time and state; stored in
// levels[index] (and heldLevels[index] while held). 0 for a refused index.
// Inline: the voice loop evaluates three envelopes per voice and sample.
inline float stepEnvelope(Voice& voice, int32_t index) {
  if (index < 0 || index >= voice.envelopeCount) return 0.0f;
  float& level = voice.levels[index];
  const int32_t t = voice.elapsed;
  if (t < 0) {
    level = 0.0f;
    return 0.0f;
  }
  const PreparedEnvelope& env = voice.envelopes[index];
  const float elapsedUs = static_cast<float>(t) * voice.usPerSample;
  const int32_t d = int32_t{voice.note} - int32_t{env.keySplit};
  const float slope = d > 0 ? env.slopeAbove : env.slopeBelow;
  const float keyFactor = static_cast<float>(d) * slope + 1.0f;
  const float tau = keyFactor * elapsedUs;

  if (voice.state == kVoiceHeld) {
    level = envelope_detail::heldLevel(env, tau);
    voice.heldLevels[index] = level;
  } else if (voice.state == kVoiceReleased) {
    const float releaseEnd = static_cast<float>(env.releaseUs);
    // A key factor below zero runs time backwards and one of zero stops it:
    // either release would never reach its end and the voice would sound on
    // for good. Both end at once.
    if (!(keyFactor >= envelope_detail::kSmallestRunningKeyFactor) || tau >= releaseEnd ||
        env.releaseUs == 0) {
      level = 0.0f;
    } else {
      const float held = voice.heldLevels[index];
      level = held + (env.levels[4] - held) * tau * env.inverseRelease;
    }
  }
  return level;
}

}  // namespace corvane
