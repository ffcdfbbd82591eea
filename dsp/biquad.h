// One second-order filter section: cookbook designs with Corvane's guards and
// clamps, run as Direct Form I with flushing of tiny values.
#pragma once

#include <cmath>
#include <cstdint>

namespace corvane {

enum BiquadType : int8_t {
  kHighPass = 1,
  kLowPass = 3,
  kBandPass = 9,  // constant 0 dB peak gain; q is the bandwidth in octaves
};

struct Biquad {
  int8_t type;
  float frequency;           // Hz; the design writes its clamped value back
  float q;                   // Q, or bandwidth in octaves for the band-pass; 0 becomes 0.707
  float b0, b1, b2, a1, a2;  // already divided by a0
  float x1, x2, y1, y2;      // Direct Form I state
};

// Sets the settings and zeroes state and coefficients (only the engine's
// construction does this; designs never clear state).
void initBiquad(Biquad& filter, int8_t type, float frequency, float q);

// Coefficients for the given rate. A rate of 0 changes nothing. An infinite
// frequency is stored as 0.49 x rate; a design whose coefficients would not
// be finite (a q that is not a number, a0 of 0) keeps the previous ones. A
// design that single precision cannot hold stable (poles on, outside or
// within rounding of the unit circle) takes the nearest frequency that it
// can, and stores that frequency. The same as installing what designFor
// computes.
void designBiquad(Biquad& filter, float sampleRate);

// A design computed away from the filter it is meant for, so that it can be
// worked out while the filter is still running and installed in a moment.
struct BiquadDesign {
  bool usable;        // false for a rate of 0: installing changes nothing
  bool coefficients;  // false when there are none to hold: the old ones stay
  float frequency;    // as the design clamps or moves it
  float q;
  float b0, b1, b2, a1, a2;
};

// The design designBiquad would make for these settings; reads nothing else.
BiquadDesign designFor(int8_t type, float frequency, float q, float sampleRate);
// Writes a design into the filter (settings and coefficients) and clears a
// state that is no longer finite; the running state is kept otherwise.
void installDesign(Biquad& filter, const BiquadDesign& design);

// Forgets what the filter has heard; settings and coefficients stay.
void clearBiquad(Biquad& filter);

// Filters count samples in place, continuing from the stored state.
void runBiquad(Biquad& filter, float* samples, int32_t count);

// Below this a filter value is flushed to 0.
constexpr float kFilterFloor = 1e-25f;

inline float flushTiny(float v) { return std::fabs(v) < kFilterFloor ? 0.0f : v; }

// runBiquad's recursion on a running copy of a filter, one sample at a time,
// for the fast chain (dsp/chain_kernels.h) as for runBiquad itself.
struct BiquadRun {
  float b0, b1, b2, a1, a2;
  float x1, x2, y1, y2;
};

inline BiquadRun startBiquadRun(const Biquad& f) {
  return {f.b0, f.b1, f.b2, f.a1, f.a2, f.x1, f.x2, f.y1, f.y2};
}

inline void endBiquadRun(const BiquadRun& run, Biquad& f) {
  f.x1 = run.x1;
  f.x2 = run.x2;
  f.y1 = run.y1;
  f.y2 = run.y2;
}

inline float stepBiquad(BiquadRun& r, float input) {
  const float x = flushTiny(input);
  r.x1 = flushTiny(r.x1);
  // The output history is flushed as a pair: zeroing y1 alone while y2 still
  // holds the last swing kicks a low high-pass at every zero crossing and keeps
  // a residue near 1e-22 circulating for ever, so silence never arrives.
  if (std::fabs(r.y1) < kFilterFloor && std::fabs(r.y2) < kFilterFloor) r.y1 = r.y2 = 0.0f;
  const float y = r.b0 * x + r.b1 * r.x1 + r.b2 * r.x2 - r.a1 * r.y1 - r.a2 * r.y2;
  r.x2 = r.x1;
  r.x1 = x;
  r.y2 = r.y1;
  r.y1 = y;
  return y;
}

}  // namespace corvane
