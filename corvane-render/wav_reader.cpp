/*
 * Decodes a WAV image held in memory into interleaved floats. parseWav checks the signature,
 * findChunks locates the format and data chunks, readFormat accepts or refuses the layout, and
 * only then are samples converted. The chunk pointers refer to the caller's bytes, which must stay
 * in place for the whole call. Failures leave the output at its defaults with the error text set.
 */
#include "corvane-render/wav_reader.h"

#include <algorithm>
#include <cstring>

namespace render {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// In the extensible layout 16 basic bytes, the extension size, the valid bits and the channel mask
// come first: 16 + 2 + 2 + 4 = 24. The sub-format's first two bytes hold the real format tag.
constexpr size_t kExtensibleSubFormatOffset = 24;
constexpr float kInvPcm16 = 1.0f / 32768.0f;

uint32_t read32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Where the format and data chunks lie; null when the file has none.
struct WavChunks {
  const uint8_t* fmt = nullptr;
  size_t fmtSize = 0;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
};

// Walks the chunks after the RIFF header up to the data chunk.
WavChunks findChunks(const uint8_t* data, size_t size) {
  WavChunks found;
  size_t pos = 12;
  // The position is compared first because size - pos is unsigned and would wrap. Eight bytes are
  // the tag and length of a chunk.
  while (pos <= size && size - pos >= 8) {
    const uint32_t length = read32(data + pos + 4);
    const uint8_t* body = data + pos + 8;
    const size_t available = size - pos - 8;
    if (std::memcmp(data + pos, "fmt ", 4) == 0) {
      // A format chunk that runs past the end is not recorded, unlike a cut-off data chunk, since
      // its fields could not all be read.
      if (length > available) break;
      found.fmt = body;
      found.fmtSize = length;
    } else if (std::memcmp(data + pos, "data", 4) == 0) {
      // A writer that stopped early leaves a data size past the end: read what is there.
      found.samples = body;
      found.sampleBytes = std::min<size_t>(length, available);
      // The walk ends here, so a format chunk placed after the data is not found and parseWav
      // refuses the file.
      break;
    }
    // Chunks are padded to even sizes; a pad byte past the end ends the file.
    if (length >= available) break;
    // An odd length takes one pad byte: a chunk of 5 bytes moves the position by 8 + 5 + 1 = 14.
    pos += 8 + size_t{length} + (length & 1);
  }
  return found;
}

// The format chunk into out's format.
bool readFormat(const uint8_t* fmt, size_t fmtSize, WavFormat& out, std::string& error) {
  // Relies on parseWav having checked for 16 bytes; the last field read here ends exactly there.
  uint16_t tag = read16(fmt);
  // In a shorter chunk the extensible tag stays as it is and is refused below as unsupported.
  if (tag == kFormatExtensible && fmtSize >= kExtensibleSubFormatOffset + 2) {
    tag = read16(fmt + kExtensibleSubFormatOffset);
  }
  const uint16_t channels = read16(fmt + 2);
  const uint16_t bits = read16(fmt + 14);
  // Also protects parseWav, which divides by the frame size.
  if (channels == 0) {
    error = "WAV file with 0 channels";
    return false;
  }
  if (tag == kFormatIeeeFloat && bits == 32) {
    out.sampleFormat = SampleFormat::float32;
  } else if (tag == kFormatPcm && bits == 16) {
    out.sampleFormat = SampleFormat::pcm16;
  } else {
    error = "unsupported WAV sample format (only 32-bit float and 16-bit PCM are read)";
    return false;
  }
  out.channels = channels;
  out.sampleRate = read32(fmt + 4);
  return true;
}

}  // namespace

bool parseWav(const uint8_t* data, size_t size, WavData& out, std::string& error) {
  out = WavData{};
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return false;
  }
  const WavChunks chunks = findChunks(data, size);
  if (chunks.fmt == nullptr || chunks.fmtSize < 16) {
    error = "WAV file without a format chunk";
    return false;
  }
  if (chunks.samples == nullptr) {
    error = "WAV file without a data chunk";
    return false;
  }
  if (!readFormat(chunks.fmt, chunks.fmtSize, out.format, error)) return false;
  const size_t bytesPerFrame = frameBytes(out.format);
  // Rounds down, so an incomplete last frame is dropped: 10 data bytes of 16-bit stereo make 2
  // frames. The loop below therefore stays inside the data chunk.
  out.frames = chunks.sampleBytes / bytesPerFrame;
  const size_t count = static_cast<size_t>(out.frames) * out.format.channels;
  out.samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (out.format.sampleFormat == SampleFormat::float32) {
      // Assembled from bytes, so neither the alignment of the data nor the host's byte order
      // matters; the copy then keeps the bit pattern.
      const uint32_t bits32 = read32(chunks.samples + 4 * i);
      std::memcpy(&out.samples[i], &bits32, sizeof bits32);
    } else {
      // The cast restores the sign: 0xC000 becomes -16384, which scales to -0.5.
      out.samples[i] = static_cast<int16_t>(read16(chunks.samples + 2 * i)) * kInvPcm16;
    }
  }
  return true;
}

}  // namespace render
