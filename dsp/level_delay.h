// The level-dependent delay: a ring of about a millisecond read at a position
// set by the mean magnitude of what it holds, which bends pitch as the level of
// a note moves.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/numeric.h"

namespace corvane {

struct LevelDelay {
  float* buffer;        // owned raw block of capacity samples; the ring is its start
  float levelSum;       // running sum of the magnitudes in the ring
  float inverseLength;  // 1 / lineLength; 0 = off
  int32_t lineLength;
  int32_t position;  // where the next input goes
  int32_t capacity;  // samples the buffer holds
};

// Construction state: no buffer, off.
void initLevelDelay(LevelDelay& line);
// Storage for the longest line any record can ask at this rate (a delayTime
// of -128); kept as it is when it already has that size, otherwise new and
// cleared with the line off until the next set-up. Done once per sample rate,
// so that program application never allocates. False when the storage cannot
// be had: every line stays off until the next sizing.
bool sizeLevelDelay(LevelDelay& line, float sampleRate);
// The ring length delayTime gives at a rate: trunc(fs x |delayTime| / 100 ms).
int32_t levelDelayLength(float sampleRate, int8_t delayTime);
// Rebuilds and clears the line from delayTime (hundredths of a ms, magnitude)
// in the storage sizeLevelDelay made. A length of 0, or one longer than that
// storage, leaves the line off.
void setupLevelDelay(LevelDelay& line, float sampleRate, int8_t delayTime);
// Replaces count samples in place; a sample that is not finite enters the
// ring as 0, so that it cannot poison the running level.
void runLevelDelay(LevelDelay& line, float* samples, int32_t count);
// Whether runLevelDelay acts at all (a line of some length with storage).
inline bool levelDelayRuns(const LevelDelay& line) {
  return line.inverseLength != 0.0f && line.buffer != nullptr && line.lineLength > 0;
}
// Releases the ring and leaves the line off.
// Silence in the ring, as after a set-up; settings and storage stay.
void clearLevelDelay(LevelDelay& line);
void freeLevelDelay(LevelDelay& line);

// Sum of the magnitudes in the ring, for when the running sum has overflowed.
float recountLevel(const LevelDelay& line);

// One sample of runLevelDelay on the running sum and position, in its two
// halves (the fast chain, dsp/chain_kernels.h, runs them in different
// loops). The line must be on.

// The write: the sample enters the ring at `position` and the running sum.
// Returns what entered.
inline float writeLevelDelay(LevelDelay& line, float& levelSum, int32_t position, float input) {
  // A NaN or infinity in the ring would poison the running sum and with it
  // every later read position: it enters as silence.
  float x = input;
  if (!isFinite(x)) x = 0.0f;
  levelSum -= std::fabs(line.buffer[position]);
  line.buffer[position] = x;
  levelSum += std::fabs(x);
  if (!isFinite(levelSum)) levelSum = recountLevel(line);
  return x;
}

// The read after the write: the ring between two positions at the place the
// level sets; slot(q) is what ring position q holds then.
template <class Slot>
inline float readLevelDelay(const LevelDelay& line, float levelSum, int32_t position, Slot slot) {
  const int32_t length = line.lineLength;
  const float lengthF = static_cast<float>(length);
  float m = levelSum * line.inverseLength;
  if (m > 1.0f) m = 1.0f;
  float p = m * (lengthF - 1.0f) + static_cast<float>(position);
  if (p >= lengthF) p -= lengthF;
  if (p < 0.0f) p += lengthF;
  // A running sum that has drifted below 0 can leave p just under 0, and
  // p + L then rounds to L itself, which is the ring's index 0.
  if (!(p >= 0.0f && p < lengthF)) p = 0.0f;

  const int32_t i = static_cast<int32_t>(p);
  const int32_t j = i + 1 == length ? 0 : i + 1;
  return slot(i) + (slot(j) - slot(i)) * (p - static_cast<float>(i));
}

inline float stepLevelDelay(LevelDelay& line, float& levelSum, int32_t& position, float input) {
  writeLevelDelay(line, levelSum, position, input);
  const float* const buffer = line.buffer;
  const float y =
      readLevelDelay(line, levelSum, position, [buffer](int32_t q) { return buffer[q]; });
  if (++position == line.lineLength) position = 0;
  return y;
}

}  // namespace corvane
