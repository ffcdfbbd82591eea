// The odd-symmetric arctangent saturation at the end of the main path, read
// from a 512-entry table with linear interpolation and a straight continuation
// past its end.
#pragma once

#include <cmath>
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
void runWaveshaper(const Waveshaper& shaper, float* samples, int32_t count);
// Whether runWaveshaper acts at all (its table is built).
inline bool waveshaperBuilt(const Waveshaper& shaper) {
  return shaper.shapeTable != nullptr && shaper.shapeLength >= 2;
}

constexpr float kShaperInputScale = 0.15f;

// What runWaveshaper reads per sample, taken once (the fast chain,
// dsp/chain_kernels.h, shares it). Only for a built table (length >= 2).
struct WaveshaperRun {
  const float* table;
  float lastIndex;
  float tableEnd;
  float last;
  float lastSlope;
  float scale;
  float drive;
};

inline WaveshaperRun startWaveshaperRun(const Waveshaper& shaper) {
  const float* const t = shaper.shapeTable;
  const int32_t n = shaper.shapeLength;
  return {t,           static_cast<float>(n - 1), static_cast<float>(n - 2),
          t[n - 1],    t[n - 1] - t[n - 2],       static_cast<float>(n),
          shaper.drive};
}

inline float shapeSample(const WaveshaperRun& r, float x) {
  const float e = std::fabs(x * r.drive) * kShaperInputScale * r.scale;
  float y;
  // Written so that NaN and infinity fail the test: no index is ever formed
  // from them, they take the straight continuation.
  if (e < r.tableEnd) {
    const int32_t i = static_cast<int32_t>(e);
    y = r.table[i] + (r.table[i + 1] - r.table[i]) * (e - static_cast<float>(i));
  } else {
    y = r.last + r.lastSlope * (e - r.lastIndex);
  }
  return x >= 0.0f ? y : -y;
}

}  // namespace corvane
