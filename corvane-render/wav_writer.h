// Streams rendered audio into a WAV file: the header is written first with
// placeholder sizes and completed when the file is finished, so hours of audio
// never sit in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane-render/status.h"
#include "corvane-render/wav_format.h"

namespace render {

struct WavWriter {
  std::FILE* file = nullptr;
  std::string path;
  WavFormat format;
  uint64_t frames = 0;
  std::vector<uint8_t> scratch;  // one block of interleaved bytes
};

// Creates the file and writes a provisional header.
Status openWav(WavWriter& writer, const std::string& path, const WavFormat& format);

// Appends `count` frames; channels[c][i] is sample i of channel c.
Status appendWav(WavWriter& writer, const float* const* channels, uint32_t count);

// Writes the final sizes into the header and closes the file.
Status finishWav(WavWriter& writer);

// Closes and deletes an unfinished file after a failure.
void abandonWav(WavWriter& writer);

}  // namespace render
