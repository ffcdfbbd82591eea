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
void setupLevelDelay(LevelDelay& line, float sampleRate, int8_t delayTime);
void runLevelDelay(LevelDelay& line, float* samples, int32_t count);
void freeLevelDelay(LevelDelay& line);

}  // namespace corvane
