// The WAV layout the tool writes and reads: 32-bit IEEE float (format 3, with
// the "fact" chunk such files carry) or 16-bit PCM (format 1), interleaved.
#pragma once

#include <cstdint>
#include <vector>

namespace render {

enum class SampleFormat { float32, pcm16 };

struct WavFormat {
  SampleFormat sampleFormat = SampleFormat::float32;
  uint16_t channels = 2;
  uint32_t sampleRate = 44100;
};

// Bytes per interleaved frame.
uint32_t frameBytes(const WavFormat& format);

// The largest number of frames a WAV file of this format can hold (its sizes
// are 32-bit fields).
uint64_t maxWavFrames(const WavFormat& format);

// The complete header for `frames` frames; the sample data follows it directly.
std::vector<uint8_t> buildWavHeader(const WavFormat& format, uint32_t frames);

// One float sample as 16-bit PCM: clipped to [-1, 1], scaled by 32767 and
// rounded to the nearest step; not-a-number becomes 0.
int16_t floatToPcm16(float sample);

}  // namespace render
