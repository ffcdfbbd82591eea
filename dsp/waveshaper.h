// The odd-symmetric arctangent saturation at the end of the main path, read
// from a 512-entry table with linear interpolation and a straight continuation
// past its end.
#pragma once

#include <cstdint>

namespace corvane {

struct Waveshaper {
  int32_t shapeLength;  // 512 once built
  float* shapeTable;    // owned raw block (malloc); null until built
  float drive;          // 1.0
};

// The empty state: no table, drive 1.0.
void initWaveshaper(Waveshaper& shaper);
// Allocates and fills the table; false (and no table) when storage fails.
bool buildWaveshaper(Waveshaper& shaper);
// Releases the table; the shaper then passes samples unchanged.
void freeWaveshaper(Waveshaper& shaper);

// In place. Without a table the samples pass unchanged.
void runShaper(const Waveshaper& shaper, float* samples, int32_t count);

}  // namespace corvane
