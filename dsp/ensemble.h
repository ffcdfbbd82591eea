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
  int32_t bufferLength; // trunc(bufferRate * 0.2)
  float bufferRate;     // rate the buffer was sized for; 0 = no buffer
  float activeRate;     // rate the effect runs at; 0 = off
  int32_t ringLength;
  int32_t minDelay;
  int32_t writePos;
  float phase;          // 0 <= phase < 1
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
// Releases the buffer and leaves the effect off.
void freeEnsemble(Ensemble& ensemble);

}  // namespace corvane
