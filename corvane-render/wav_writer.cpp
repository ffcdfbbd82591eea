/*
 * Converts and interleaves blocks of float channels and appends them to a WAV file on disk. The
 * order is openWav, any number of appendWav calls, then finishWav, or abandonWav if a step failed.
 * The header has the same length for any frame count, so finishWav can write the real one over the
 * first. A failed appendWav leaves the file open, and the caller must still abandon it.
 */
#include "corvane-render/wav_writer.h"

#include <cerrno>
#include <cstring>

#include "corvane-render/platform.h"

namespace render {
namespace {

// Reads errno, so it must run before any other library call that could change it.
Status writeFailure(const WavWriter& writer) {
  return failFile(ExitCode::output, writer.path,
                  std::string("cannot write: ") + std::strerror(errno));
}

// Writes 4 bytes for float or 2 for PCM, low byte first; the caller provides the room.
void putSample(uint8_t* out, float sample, SampleFormat format) {
  if (format == SampleFormat::float32) {
    uint32_t bits = 0;
    std::memcpy(&bits, &sample, sizeof bits);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
  } else {
    const auto value = static_cast<uint16_t>(floatToPcm16(sample));
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
  }
}

}  // namespace

Status openWav(WavWriter& writer, const std::string& path, const WavFormat& format) {
  // Forgets any earlier handle without closing it, so a writer must be finished or abandoned
  // before it is opened again.
  writer = WavWriter{};
  writer.path = path;
  writer.format = format;
  std::string problem;
  writer.file = openRegularFile(path, FileAccess::write, problem);
  if (writer.file == nullptr) return failFile(ExitCode::output, path, problem);
  const std::vector<uint8_t> header = buildWavHeader(format, 0);
  if (std::fwrite(header.data(), 1, header.size(), writer.file) != header.size()) {
    // The message is built before abandonWav, whose close and remove could overwrite errno.
    Status failure = writeFailure(writer);
    abandonWav(writer);
    return failure;
  }
  return {};
}

Status appendWav(WavWriter& writer, const float* const* channels, uint32_t count) {
  if (count == 0) return {};
  // The sum is 64-bit and cannot wrap here. A block that would pass the limit is refused whole,
  // and this check is what lets finishWav narrow the count to 32 bits.
  if (writer.frames + count > maxWavFrames(writer.format)) {
    return failFile(ExitCode::output, writer.path, "the audio exceeds the 4 GiB size limit of WAV");
  }
  const uint32_t bytesPerFrame = frameBytes(writer.format);
  // Zero channels cannot reach this division: maxWavFrames is then 0, so the check above has
  // already refused the block.
  const uint32_t bytesPerSample = bytesPerFrame / writer.format.channels;
  writer.scratch.resize(size_t{count} * bytesPerFrame);
  for (uint32_t i = 0; i < count; ++i) {
    for (uint16_t c = 0; c < writer.format.channels; ++c) {
      // In 16-bit stereo, frame 3 of channel 1 goes to byte 3 * 4 + 1 * 2 = 14.
      putSample(&writer.scratch[size_t{i} * bytesPerFrame + size_t{c} * bytesPerSample],
                channels[c][i], writer.format.sampleFormat);
    }
  }
  if (std::fwrite(writer.scratch.data(), 1, writer.scratch.size(), writer.file) !=
      writer.scratch.size()) {
    return writeFailure(writer);
  }
  writer.frames += count;
  return {};
}

Status finishWav(WavWriter& writer) {
  const std::vector<uint8_t> header =
      buildWavHeader(writer.format, static_cast<uint32_t>(writer.frames));
  // The chain stops at the first failure, so errno still belongs to that step. Flushing first
  // brings out errors from buffered samples before the header is replaced.
  const bool written = std::fflush(writer.file) == 0 && std::fseek(writer.file, 0, SEEK_SET) == 0 &&
                       std::fwrite(header.data(), 1, header.size(), writer.file) == header.size();
  Status result = written ? Status{} : writeFailure(writer);
  // Closing can fail too, as it writes out what is still buffered. The file is closed in either
  // case, and an earlier error is the one reported.
  if (std::fclose(writer.file) != 0 && result.ok()) result = writeFailure(writer);
  // With the handle cleared, a later abandonWav does nothing and cannot delete a finished file.
  writer.file = nullptr;
  // A file whose header or data may be incomplete is not left behind.
  if (!result.ok()) std::remove(writer.path.c_str());
  return result;
}

void abandonWav(WavWriter& writer) {
  if (writer.file != nullptr) {
    std::fclose(writer.file);
    writer.file = nullptr;
    std::remove(writer.path.c_str());
  }
}

}  // namespace render
