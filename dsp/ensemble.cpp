/*
 * Delays a signal by a slowly sweeping amount, read from a ring that is written backwards through
 * the buffer. sizeEnsemble has to provide storage for a sample rate before setupEnsemble can
 * switch the effect on at that rate; setup then derives the ring length, tap table and phase step
 * that runEnsemble reads for each sample. Write position and phase carry over between runs, so
 * consecutive stretches join without a break.
 */
#include "dsp/ensemble.h"

#include <algorithm>
#include <cstdint>

#include "dsp/numeric.h"
#include "dsp/single_math.h"
#include "dsp/storage.h"

namespace corvane {

namespace {

constexpr float kBufferSeconds = 0.2f;
constexpr float kMaxDelayUnits = 100.0f;  // units of 2 ms: the whole 0.2 s buffer
constexpr float kUnitSeconds = 0.002f;
constexpr float kInv15 = 1.0f / 15.0f;
constexpr int kLastTap = kEnsembleTaps - 1;

// The construction state's activeRate: not off, yet never set up.
constexpr float kUnsizedRate = 1.0f;

void switchOff(Ensemble& e) { e.activeRate = 0.0f; }

// Fills the table from both ends, so the delays rise to the middle and fall again. At 48000 Hz
// with baseDelay 0.01 and depth 0.5, ringLength is 48 and minDelay 0: taps 0 to 7 become 0, 3, 6,
// 9, 12, 15, 18, 21, and taps 8 to 15 mirror them.
void buildTaps(Ensemble& e) {
  const int64_t span = int64_t{e.ringLength} - e.minDelay;
  for (int k = 0; k <= kLastTap / 2; ++k) {
    int32_t tap =
        truncToInt32(static_cast<float>(k * span - k) * kInv15 + static_cast<float>(e.minDelay));
    // The read index writePos + tap must stay within one wrap of the ring;
    // settings where the shortest delay outgrows the ring would break that.
    if (tap > e.ringLength - 1) tap = e.ringLength - 1;
    // An empty ring makes the limit above -1, which this raises to 0.
    if (tap < 0) tap = 0;
    e.taps[k] = tap;
    e.taps[kLastTap - k] = tap;
  }
}

}  // namespace

void initEnsemble(Ensemble& ensemble) {
  ensemble = Ensemble{};
  ensemble.sweepRate = 5.0f;
  ensemble.baseDelay = 0.01f;
  ensemble.depth = 0.5f;
  ensemble.activeRate = kUnsizedRate;
}

bool sizeEnsemble(Ensemble& e, float sampleRate) {
  const int32_t length =
      sampleRate > 0.0f && isFinite(sampleRate) ? truncToInt32(sampleRate * kBufferSeconds) : 0;
  if (e.buffer != nullptr && length == e.bufferLength && sampleRate == e.bufferRate) return true;
  // The fields are reset along with the release, so a failed allocation or an unusable rate leaves
  // no dangling pointer behind.
  releaseBlock(e.buffer);
  e.buffer = nullptr;
  e.bufferLength = 0;
  e.bufferRate = 0.0f;
  if (length <= 0) return true;
  e.buffer = allocateArray<float>(static_cast<size_t>(length));
  if (e.buffer == nullptr) {
    switchOff(e);
    return false;
  }
  e.bufferLength = length;
  e.bufferRate = sampleRate;
  return true;
}

void setupEnsemble(Ensemble& e, float sampleRate) {
  // The negated comparisons also catch NaN, which would pass a plain <= 0 test.
  if (!(sampleRate > 0.0f) || !isFinite(sampleRate) || !(e.baseDelay > 0.0f) || !(e.depth > 0.0f) ||
      e.buffer == nullptr || sampleRate != e.bufferRate) {
    switchOff(e);
    return;
  }
  float d = e.baseDelay + e.depth;
  if (d > kMaxDelayUnits) d = kMaxDelayUnits;
  // The effect reads what its buffer held when it last ran; after a pause
  // (or at another rate) that is stale sound, so it starts from silence.
  if (e.activeRate != sampleRate && e.activeRate != kUnsizedRate) {
    // Has to happen before activeRate is overwritten below. While the rate stays the same the
    // contents are kept, so a change of settings does not cut the sound.
    std::fill(e.buffer, e.buffer + e.bufferLength, 0.0f);
  }
  e.activeRate = sampleRate;
  e.ringLength = truncToInt32(d * sampleRate * kUnitSeconds);
  if (e.ringLength > e.bufferLength) e.ringLength = e.bufferLength;
  if (e.ringLength < 0) e.ringLength = 0;
  e.minDelay = truncToInt32(sampleRate * e.baseDelay * kUnitSeconds);
  e.phaseStep = e.sweepRate / sampleRate;
  if (!isFinite(e.phaseStep)) e.phaseStep = 0.0f;
  if (e.writePos >= e.ringLength || e.writePos < 0) e.writePos = 0;
  buildTaps(e);
}

void runEnsemble(Ensemble& e, float* samples, int32_t count) {
  if (!ensembleRuns(e) || samples == nullptr) return;
  const int32_t ringLength = e.ringLength;
  int32_t writePos = e.writePos;
  // A step of zero only brings the stored phase into [0, 1), which sweepPoint relies on.
  float phase = advanceSweepPhase(e.phase, 0.0f);
  for (int32_t i = 0; i < count; ++i) {
    // Written before the read, so a tap of 0 returns the current input.
    e.buffer[writePos] = samples[i];
    const SweepPoint point = sweepPoint(phase);
    const float nearWeight = crossfadeWeight(cosSingle(point.nearAngle));
    const float farWeight = point.hasFar ? crossfadeWeight(cosSingle(point.farAngle)) : 0.0f;
    samples[i] = ensembleOutput(e, writePos, point, nearWeight, farWeight);
    phase = advanceSweepPhase(phase, e.phaseStep);
    // Moving down puts older samples at higher positions: in a ring of 48 with writePos 47, tap 3
    // reads 50 - 48 = 2, written three samples earlier.
    if (--writePos < 0) writePos = ringLength - 1;
  }
  e.writePos = writePos;
  e.phase = phase;
}

void clearEnsemble(Ensemble& ensemble) {
  // Clears the whole buffer, not just the ring, since a later set-up may lengthen the ring.
  if (ensemble.buffer != nullptr)
    std::fill(ensemble.buffer, ensemble.buffer + ensemble.bufferLength, 0.0f);
  ensemble.writePos = 0;
  ensemble.phase = 0.0f;
}

void freeEnsemble(Ensemble& ensemble) {
  releaseBlock(ensemble.buffer);
  ensemble.buffer = nullptr;
  ensemble.bufferLength = 0;
  ensemble.bufferRate = 0.0f;
  ensemble.ringLength = 0;
  ensemble.activeRate = 0.0f;
}

}  // namespace corvane
