/*
 * Keeps the level-dependent delay's storage and its ring length apart. sizeLevelDelay allocates
 * for the longest ring, setupLevelDelay picks a length within that storage and clears it, and
 * runLevelDelay then steps samples through without allocating. An inverseLength of 0 is the shared
 * off switch that levelDelayRuns tests. A line must be initialised before it is sized, since
 * sizing reads and releases the buffer it finds.
 */
#include "dsp/level_delay.h"

#include <algorithm>
#include <cmath>

#include "dsp/numeric.h"
#include "dsp/storage.h"

namespace corvane {

namespace {

constexpr float kHundredth = 0.01f;
constexpr float kMillisecond = 0.001f;

void switchOff(LevelDelay& line) { line.inverseLength = 0.0f; }

}  // namespace

float recountLevel(const LevelDelay& line) {
  // Summing afresh from the ring also drops the rounding error the running sum had gathered;
  // double keeps the partial sums finite where float overflowed.
  double sum = 0.0;
  for (int32_t k = 0; k < line.lineLength; ++k) sum += std::fabs(line.buffer[k]);
  return static_cast<float>(sum);
}

void initLevelDelay(LevelDelay& line) { line = LevelDelay{}; }

bool sizeLevelDelay(LevelDelay& line, float sampleRate) {
  // No int8_t has a larger magnitude: at 44,100 Hz it gives trunc(56.448) = 56 samples.
  constexpr int8_t kLongestDelay = -128;
  const int32_t capacity = levelDelayLength(sampleRate, kLongestDelay);
  if (capacity == line.capacity && line.buffer != nullptr) return true;
  // The ring goes with its storage: off until the next set-up.
  switchOff(line);
  line.lineLength = 0;
  releaseBlock(line.buffer);
  line.buffer = nullptr;
  line.capacity = 0;
  if (capacity <= 0) return true;
  line.buffer = allocateArray<float>(static_cast<size_t>(capacity));
  if (line.buffer == nullptr) return false;
  line.capacity = capacity;
  return true;
}

int32_t levelDelayLength(float sampleRate, int8_t delayTime) {
  const int32_t magnitude = delayTime < 0 ? -int32_t{delayTime} : delayTime;
  const float g = static_cast<float>(magnitude) * kHundredth;
  const int32_t length = truncToInt32(sampleRate * g * kMillisecond);
  return length > 0 ? length : 0;
}

void setupLevelDelay(LevelDelay& line, float sampleRate, int8_t delayTime) {
  line.lineLength = levelDelayLength(sampleRate, delayTime);
  if (line.lineLength == 0) {
    switchOff(line);
    return;
  }
  if (line.buffer == nullptr || line.lineLength > line.capacity) {
    line.lineLength = 0;
    switchOff(line);
    return;
  }
  std::fill(line.buffer, line.buffer + line.lineLength, 0.0f);
  line.position = 0;
  // The sum must match the ring, because each write subtracts the magnitude it replaces.
  line.levelSum = 0.0f;
  line.inverseLength = 1.0f / static_cast<float>(line.lineLength);
}

void runLevelDelay(LevelDelay& line, float* samples, int32_t count) {
  if (!levelDelayRuns(line) || samples == nullptr) return;
  float levelSum = line.levelSum;
  int32_t position = line.position;
  for (int32_t n = 0; n < count; ++n)
    samples[n] = stepLevelDelay(line, levelSum, position, samples[n]);
  line.levelSum = levelSum;
  line.position = position;
}

void clearLevelDelay(LevelDelay& line) {
  // The whole storage is cleared, not just the ring, and inverseLength is left alone, so a line
  // that was on stays on.
  if (line.buffer != nullptr) std::fill(line.buffer, line.buffer + line.capacity, 0.0f);
  line.position = 0;
  line.levelSum = 0.0f;
}

void freeLevelDelay(LevelDelay& line) {
  releaseBlock(line.buffer);
  line.buffer = nullptr;
  line.capacity = 0;
  line.lineLength = 0;
  switchOff(line);
}

}  // namespace corvane
