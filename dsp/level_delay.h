// The level-dependent delay: a ring of about a millisecond read at a position
// set by the mean magnitude of what it holds, which bends pitch as the level of
// a note moves.
#pragma once

#include <cstdint>

namespace corvane {

struct LevelDelay {
  float* buffer;        // owned raw block of lineLength samples
  float levelSum;       // running sum of the magnitudes in the ring
  float inverseLength;  // 1 / lineLength; 0 = off
  int32_t lineLength;
  int32_t position;     // where the next input goes
};

// Construction state: no buffer, off.
void initLevelDelay(LevelDelay& line);
// Rebuilds and clears the line from delayTime (hundredths of a ms, magnitude).
// A length of 0 (or a failed allocation) leaves the line off.
void setupLevelDelay(LevelDelay& line, float sampleRate, int8_t delayTime);
// Replaces count samples in place; a sample that is not finite enters the
// ring as 0, so that it cannot poison the running level.
void runLevelDelay(LevelDelay& line, float* samples, int32_t count);
// Releases the ring and leaves the line off.
void freeLevelDelay(LevelDelay& line);

}  // namespace corvane
