// The level-dependent delay: a ring of about a millisecond read at a position
// set by the mean magnitude of what it holds, which bends pitch as the level of
// a note moves.
#pragma once

#include <cstdint>

namespace corvane {

struct LevelDelay {
  float* buffer;        // owned raw block of capacity samples; the ring is its start
  float levelSum;       // running sum of the magnitudes in the ring
  float inverseLength;  // 1 / lineLength; 0 = off
  int32_t lineLength;
  int32_t position;     // where the next input goes
  int32_t capacity;     // samples the buffer holds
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
// Releases the ring and leaves the line off.
void freeLevelDelay(LevelDelay& line);

}  // namespace corvane
