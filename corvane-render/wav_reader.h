// Reads the WAV files the tool writes (float or 16-bit PCM, also in the
// extensible wrapper) back into floats, for --compare, --stats and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corvane-render/wav_format.h"

namespace render {

struct WavData {
  WavFormat format;
  uint64_t frames = 0;
  std::vector<float> samples;  // interleaved; 16-bit samples are scaled by 1/32768
};

// Parses a WAV image; on failure returns false and sets `error`.
bool parseWav(const uint8_t* data, size_t size, WavData& out, std::string& error);

}  // namespace render
