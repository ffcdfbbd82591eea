// Single-cycle wavetables built from wave components: the carrier (three
// components, tapered and normalised to 0.95) and the modulator (one component,
// as it comes). Built on program changes only, never on the audio path.
#pragma once

#include <cstdint>

#include "dsp/fast_sine.h"
#include "dsp/wave_component.h"

namespace corvane {

// The cycles of a component repeat at most this often over a table.
constexpr int32_t kMaxRepeats = 30;
// A stack of partials sums at most this many (see dsp/wavetable.cpp).
constexpr int32_t kMaxPartialsSummed = 32;

// Scratch a component needs while a table of n entries is built: the longest
// cycle (n / R + n mod R < n / R + R) for any repeat count R up to 30. The
// caller owns it, so that a build never allocates.
constexpr int32_t wavetableScratchLength(int32_t n) { return n + kMaxRepeats; }

// All of these do nothing when n <= 0 or table is null; a component adds
// nothing without scratch of wavetableScratchLength(n) floats.
// Sets every sample to 0.
void clearTable(float* table, int32_t n);
// Adds level times the component's shape, repeated over the table. A stack
// of partials sums at most kMaxPartialsSummed of its first 1024, and none
// above half the cycle (it would alias), so any record builds in bounded time.
// The sines come from `sines`, which give sinSingle's floats: the scalar ones
// are the reference, the others only make the build faster.
void addWaveComponent(const WaveComponent& component, int32_t n, float* table, float* scratch,
                      const TableSines& sines = kScalarTableSines);
// Fades both ends with a raised-cosine ramp of windowAmount percent of half the table.
void taperTable(int32_t n, float* table, int8_t windowAmount);
// Scales the largest magnitude to 0.95; an all-zero table stays zero.
void normaliseTable(int32_t n, float* table);

// clear, add components[0..2], taper by windowAmount, normalise. Both builds
// leave a table that would hold a non-finite sample all zero instead.
void buildCarrierTable(const WaveComponent components[3], int8_t windowAmount, float* table,
                       int32_t n, float* scratch, const TableSines& sines = kScalarTableSines);
// clear, add the component; no taper, no normalisation.
void buildModulatorTable(const WaveComponent& component, float* table, int32_t n, float* scratch,
                         const TableSines& sines = kScalarTableSines);

}  // namespace corvane
