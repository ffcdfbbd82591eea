// One second-order filter section: cookbook designs with Corvane's guards and
// clamps, run as Direct Form I with flushing of tiny values.
#pragma once

#include <cstdint>

namespace corvane {

enum BiquadType : int8_t {
  kHighPass = 1,
  kLowPass = 3,
  kBandPass = 9,  // constant 0 dB peak gain; q is the bandwidth in octaves
};

struct Biquad {
  int8_t type;
  float frequency;  // Hz; the design writes its clamped value back
  float q;          // Q, or bandwidth in octaves for the band-pass; 0 becomes 0.707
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

// Filters count samples in place, continuing from the stored state.
void runBiquad(Biquad& filter, float* samples, int32_t count);

}  // namespace corvane
