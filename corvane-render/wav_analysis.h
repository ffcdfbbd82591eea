// Comparing two renders sample by sample, and summarising one: the checks the
// cross-platform and third-party tests rely on.
#pragma once

#include <cstdint>
#include <string>

#include "corvane-render/wav_reader.h"

namespace render {

struct WavComparison {
  bool sameLayout = true;          // channels, rate and length agree
  double largestDifference = 0.0;  // over the frames both files have
  uint64_t frame = 0;              // where it occurs
  int channel = 0;
  std::string layoutProblem;  // what differs when sameLayout is false
};

// Largest absolute difference of corresponding samples.
WavComparison compareWavs(const WavData& a, const WavData& b);

struct WavSummary {
  double peak = 0.0;  // largest absolute sample; NaN counts as not silent
  uint64_t peakFrame = 0;
  double rms = 0.0;
  bool silent = true;  // every sample exactly 0
  bool allFinite = true;
};

WavSummary summariseWav(const WavData& wav);

// The lines --stats prints for a file.
std::string describeWav(const WavData& wav, const WavSummary& summary);

}  // namespace render
