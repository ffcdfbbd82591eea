// The ensemble: a fully wet swept delay on one channel, gliding between
// sixteen triangle-shaped taps with a raised-cosine crossfade.
#pragma once

#include <cstdint>

namespace corvane {

struct Ensemble {
  // Settings.
  float sweepRate;  // sweep cycles per second
  float baseDelay;  // shortest delay in units of 2 ms (0.01, fixed)
  float depth;      // added to baseDelay for the longest delay; 0 switches off
  // Working state.
  float* buffer;        // owned raw block of bufferLength samples
  int32_t bufferLength; // trunc(activeRate * 0.2)
  float activeRate;     // rate the buffer was sized for; 0 = off
  int32_t ringLength;
  int32_t minDelay;
  int32_t writePos;
  float phase;          // 0 <= phase < 1
  float phaseStep;
  int32_t taps[16];
};

// Construction state: sweepRate 5, baseDelay 0.01, depth 0.5, activeRate 1.0
// (so the first set-up allocates), no buffer, phase and writePos 0.
void initEnsemble(Ensemble& ensemble);
// Called after sweepRate and depth are written. Allocates only when the rate
// changed; a failed allocation (or a rate that is not finite) leaves the
// effect off. Taps stay inside the ring and the ring inside the buffer.
void setupEnsemble(Ensemble& ensemble, float sampleRate);
// Replaces count samples in place with the swept delay; off leaves them alone.
void runEnsemble(Ensemble& ensemble, float* samples, int32_t count);
// Releases the buffer and leaves the effect off.
void freeEnsemble(Ensemble& ensemble);

}  // namespace corvane
