// The tables that depend only on the sample rate: note phase steps, the LFO
// sine and the 50 ms raised-cosine rise of the envelopes.
#pragma once

#include <cstdint>

namespace corvane {

// noteStep[k] = (fs * 0.01) / P with P the note's period rounded to whole
// samples. A period that rounds to 0 (or a rate that is not positive) gives a
// step of 0: that note is silent rather than infinite.
void computeNoteSteps(float sampleRate, const float noteFrequency[128], float noteStep[128]);
// table[i] = sin(i * 2pi/n) for i < n.
void fillLfoTable(float* table, int32_t n);
// table[j] = (sin(j * pi/m - pi/2) + 1) * 0.5 for j < m.
void fillCurveTable(float* table, int32_t m);

}  // namespace corvane
