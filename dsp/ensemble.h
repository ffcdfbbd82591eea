// The ensemble: a fully wet swept delay on one channel, gliding between
// sixteen triangle-shaped taps with a raised-cosine crossfade.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/single_math.h"

namespace corvane {

struct Ensemble {
  // Settings.
  float sweepRate;  // sweep cycles per second
  float baseDelay;  // shortest delay in units of 2 ms (0.01, fixed)
  float depth;      // added to baseDelay for the longest delay; 0 switches off
  // Working state.
  float* buffer;         // owned raw block of bufferLength samples
  int32_t bufferLength;  // trunc(bufferRate * 0.2)
  float bufferRate;      // rate the buffer was sized for; 0 = no buffer
  float activeRate;      // rate the effect runs at; 0 = off
  int32_t ringLength;
  int32_t minDelay;
  int32_t writePos;
  float phase;  // 0 <= phase < 1
  float phaseStep;
  int32_t taps[16];
};

// Construction state: sweepRate 5, baseDelay 0.01, depth 0.5, activeRate 1.0
// (not off, but without a buffer nothing runs), phase and writePos 0.
void initEnsemble(Ensemble& ensemble);
// Storage for 0.2 s at this rate, cleared; kept as it is when it was sized
// for this rate already. Done once per sample rate, so that program application never
// allocates. False when the storage cannot be had: the effect stays off.
bool sizeEnsemble(Ensemble& ensemble, float sampleRate);
// Called after sweepRate and depth are written; never allocates. Off when
// the settings say so, or without a buffer sized for this rate. Coming back
// from off, or to a new buffer, starts from silence. Taps stay inside the
// ring and the ring inside the buffer.
void setupEnsemble(Ensemble& ensemble, float sampleRate);
// Replaces count samples in place with the swept delay; off leaves them alone.
void runEnsemble(Ensemble& ensemble, float* samples, int32_t count);
// Whether runEnsemble acts at all (switched on, with a ring and storage).
inline bool ensembleRuns(const Ensemble& e) {
  return e.activeRate != 0.0f && e.ringLength > 0 && e.buffer != nullptr;
}
// Silence in the buffer and the sweep back at its start, as after the first
// set-up; settings and storage stay.
void clearEnsemble(Ensemble& ensemble);
// Releases the buffer and leaves the effect off.
void freeEnsemble(Ensemble& ensemble);

// The pieces of one sample of runEnsemble, shared with the fast chain
// (dsp/chain_kernels.h), which computes the crossfade weights ahead.

constexpr int kEnsembleTaps = 16;

// One step of the sweep phase and at most one wrap as a rule; a step of a
// whole cycle or more (a tiny sample rate) or a NaN must still leave the phase
// inside [0, 1).
inline float advanceSweepPhase(float phase, float step) {
  phase += step;
  if (phase >= 1.0f) phase -= 1.0f;
  if (phase < 0.0f) phase += 1.0f;
  if (!(phase >= 0.0f && phase < 1.0f)) {
    phase -= std::floor(phase);
    if (!(phase >= 0.0f && phase < 1.0f)) phase = 0.0f;
  }
  return phase;
}

// Where a phase in [0, 1) lies on the tap table: tap c, and the angles of the
// raised-cosine crossfade towards it and towards tap c + 1 (which exists only
// below the last tap).
struct SweepPoint {
  int32_t tap;
  float nearAngle;
  float farAngle;
  bool hasFar;
};

inline SweepPoint sweepPoint(float phase) {
  const float b = phase * 15.0f;
  int32_t c = static_cast<int32_t>(b);  // phase lies in [0, 1), so 0 <= c <= 15
  if (c > kEnsembleTaps - 1) c = kEnsembleTaps - 1;
  const float f = b - static_cast<float>(c);
  SweepPoint point{c, static_cast<float>(static_cast<double>(f) * kPi), 0.0f, false};
  if (c + 1 <= kEnsembleTaps - 1) {
    point.farAngle = (static_cast<float>(c + 1) - b) * kPiSingle;
    point.hasFar = true;
  }
  return point;
}

// The crossfade weight of a tap from the cosine of its angle.
inline float crossfadeWeight(float cosine) { return (cosine + 1.0f) / 2.0f; }

// The output from tap c at its weight, then tap c + 1 at its own when it
// exists; delayed(d) is the ring d samples back from the one just written.
template <class Delayed>
inline float ensembleOutputOf(const Ensemble& e, const SweepPoint& point, float nearWeight,
                              float farWeight, Delayed delayed) {
  float w = nearWeight * delayed(e.taps[point.tap]);
  if (point.hasFar) w = w + farWeight * delayed(e.taps[point.tap + 1]);
  return w;
}

// The output for the ring written at writePos.
inline float ensembleOutput(const Ensemble& e, int32_t writePos, const SweepPoint& point,
                            float nearWeight, float farWeight) {
  const int32_t ringLength = e.ringLength;
  const float* const buffer = e.buffer;
  return ensembleOutputOf(e, point, nearWeight, farWeight, [=](int32_t tap) {
    const int32_t index = writePos + tap;
    return buffer[index >= ringLength ? index - ringLength : index];
  });
}

}  // namespace corvane
