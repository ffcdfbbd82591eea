#include "dsp/level_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/numeric.h"

namespace corvane {

namespace {

constexpr float kHundredth = 0.01f;
constexpr float kMillisecond = 0.001f;

void switchOff(LevelDelay& line) { line.inverseLength = 0.0f; }

// Sum of the magnitudes in the ring, for when the running sum has overflowed.
float recountLevel(const LevelDelay& line) {
  double sum = 0.0;
  for (int32_t k = 0; k < line.lineLength; ++k) sum += std::fabs(line.buffer[k]);
  return static_cast<float>(sum);
}

}  // namespace

void initLevelDelay(LevelDelay& line) { line = LevelDelay{}; }

bool sizeLevelDelay(LevelDelay& line, float sampleRate) {
  constexpr int8_t kLongestDelay = -128;
  const int32_t capacity = levelDelayLength(sampleRate, kLongestDelay);
  if (capacity == line.capacity && line.buffer != nullptr) return true;
  // The ring goes with its storage: off until the next set-up.
  switchOff(line);
  line.lineLength = 0;
  std::free(line.buffer);
  line.buffer = nullptr;
  line.capacity = 0;
  if (capacity <= 0) return true;
  line.buffer = static_cast<float*>(std::calloc(static_cast<size_t>(capacity), sizeof(float)));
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
  line.levelSum = 0.0f;
  line.inverseLength = 1.0f / static_cast<float>(line.lineLength);
}

void runLevelDelay(LevelDelay& line, float* samples, int32_t count) {
  if (line.inverseLength == 0.0f || line.buffer == nullptr || line.lineLength <= 0 ||
      samples == nullptr) {
    return;
  }
  float* const buffer = line.buffer;
  const int32_t length = line.lineLength;
  const float lengthF = static_cast<float>(length);
  float levelSum = line.levelSum;
  int32_t position = line.position;
  for (int32_t n = 0; n < count; ++n) {
    // A NaN or infinity in the ring would poison the running sum and with it
    // every later read position: it enters as silence.
    float x = samples[n];
    if (!isFinite(x)) x = 0.0f;
    levelSum -= std::fabs(buffer[position]);
    buffer[position] = x;
    levelSum += std::fabs(x);
    if (!isFinite(levelSum)) levelSum = recountLevel(line);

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
    samples[n] = buffer[i] + (buffer[j] - buffer[i]) * (p - static_cast<float>(i));
    if (++position == length) position = 0;
  }
  line.levelSum = levelSum;
  line.position = position;
}

void freeLevelDelay(LevelDelay& line) {
  std::free(line.buffer);
  line.buffer = nullptr;
  line.capacity = 0;
  line.lineLength = 0;
  switchOff(line);
}

}  // namespace corvane
