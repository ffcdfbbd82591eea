// A voice's envelope as a note prepares it from the program's parameters
// (engine/envelope.h), in the form both voice paths read.
#pragma once

#include <cstdint>

namespace corvane {

struct PreparedEnvelope {
  float slopeAbove;
  float slopeBelow;
  float levels[5];
  int32_t segmentEnds[4];  // microseconds
  int32_t releaseUs;
  float inverseDurations[4];
  float inverseRelease;
  const float* riseCurve;
  int32_t riseCurveSize;
  int8_t keySplit;
};

}  // namespace corvane
