/*
 * Lays out a WAV header byte by byte and converts single samples to 16-bit. headerBytes and
 * frameBytes feed both the size fields and maxWavFrames, so they must agree with what
 * buildWavHeader really appends. Within that frame limit the 32-bit sizes cannot wrap.
 */
#include "corvane-render/wav_format.h"

#include <cmath>
#include <limits>

namespace render {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;
constexpr float kPcm16Scale = 32767.0f;

// Low byte first, as WAV requires, whatever the byte order of the host.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// Gives 58 bytes for float and 44 for PCM; a field added to buildWavHeader must be counted here
// too.
size_t headerBytes(const WavFormat& format) {
  // RIFF header 12, fmt chunk 8 + 16 (+2 cbSize for float), fact chunk 12, data header 8.
  return format.sampleFormat == SampleFormat::float32 ? 12 + 26 + 12 + 8 : 12 + 24 + 8;
}

}  // namespace

uint32_t frameBytes(const WavFormat& format) {
  return uint32_t{format.channels} * (format.sampleFormat == SampleFormat::float32 ? 4u : 2u);
}

uint64_t maxWavFrames(const WavFormat& format) {
  const uint64_t bytes = frameBytes(format);
  if (bytes == 0) return 0;
  // The header is taken off first because the RIFF size covers most of it. For stereo float this
  // is (4294967295 - 58) / 8 = 536870904 frames.
  return (uint64_t{std::numeric_limits<uint32_t>::max()} - headerBytes(format)) / bytes;
}

std::vector<uint8_t> buildWavHeader(const WavFormat& format, uint32_t frames) {
  const bool isFloat = format.sampleFormat == SampleFormat::float32;
  const uint32_t blockAlign = frameBytes(format);
  // A 32-bit product: callers must keep frames within maxWavFrames or it wraps.
  const uint32_t dataBytes = frames * blockAlign;
  std::vector<uint8_t> out;
  out.reserve(headerBytes(format));
  putTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes. For 100 stereo float frames it
  // is 58 - 8 + 800 = 850.
  put32(out, static_cast<uint32_t>(headerBytes(format) - 8 + dataBytes));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, isFloat ? 18 : 16);
  put16(out, isFloat ? kFormatIeeeFloat : kFormatPcm);
  put16(out, format.channels);
  put32(out, format.sampleRate);
  put32(out, format.sampleRate * blockAlign);
  put16(out, static_cast<uint16_t>(blockAlign));
  put16(out, isFloat ? 32 : 16);
  if (isFloat) {
    put16(out, 0);  // no extension bytes
    putTag(out, "fact");
    put32(out, 4);
    put32(out, frames);
  }
  putTag(out, "data");
  put32(out, dataBytes);
  return out;
}

int16_t floatToPcm16(float sample) {
  // Must come first: NaN fails both clipping comparisons and would reach lround, whose result is
  // then unspecified.
  if (std::isnan(sample)) return 0;
  const float clipped = sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
  // Halves round away from zero: 0.5 gives 16383.5 and so 16384. Since -1 gives -32767, the value
  // -32768 is not produced.
  return static_cast<int16_t>(std::lround(clipped * kPcm16Scale));
}

}  // namespace render
