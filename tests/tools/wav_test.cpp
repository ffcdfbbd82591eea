/*
 * Checks WAV output and input at three levels: headers built in memory and read field by field,
 * files streamed to disk and read back, and sample data filled in by hand for the comparison and
 * summary. The streaming tests go through one helper that keeps the order the writer needs: open,
 * append, finish, and only then read. Expected sizes and sample values are written out as numbers,
 * so a mistake shared by writer and reader still shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "corvane-render/file_io.h"
#include "corvane-render/wav_analysis.h"
#include "corvane-render/wav_format.h"
#include "corvane-render/wav_reader.h"
#include "corvane-render/wav_writer.h"
#include "tests/support/scratch_folder.h"

using namespace render;

namespace {

// The caller must make sure that four bytes exist at this position. The top byte is widened to
// unsigned first, because a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// The length 4 is needed since a chunk name has no terminating zero.
std::string tag(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

std::string tempPath(const std::string& name) { return corvane::testing::scratchPath(name); }

// Writes two channels through the streaming writer, in two appends.
std::vector<uint8_t> writeAndRead(const WavFormat& format, const std::vector<float>& left,
                                  const std::vector<float>& right) {
  const std::string path =
      tempPath(format.sampleFormat == SampleFormat::pcm16 ? "16.wav" : "f.wav");
  WavWriter w;
  EXPECT_TRUE(openWav(w, path, format).ok());
  // Two appends show that the second continues where the first stopped. With 5 samples they take 2
  // and 3. Both channels must have the same length, as only the left one is measured.
  const size_t half = left.size() / 2;
  const float* first[] = {left.data(), right.data()};
  const float* second[] = {left.data() + half, right.data() + half};
  EXPECT_TRUE(appendWav(w, first, static_cast<uint32_t>(half)).ok());
  EXPECT_TRUE(appendWav(w, second, static_cast<uint32_t>(left.size() - half)).ok());
  // The sizes in the header are known only after the last append, so the file must be finished
  // before it is read.
  EXPECT_TRUE(finishWav(w).ok());
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(readFile(path, 1 << 20, ExitCode::input, bytes).ok());
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

TEST(WavFormat, FloatHeaderFields) {
  const std::vector<uint8_t> h = buildWavHeader({SampleFormat::float32, 2, 48000}, 1000);
  // 58 is 12 bytes of RIFF header, 26 of format chunk, 12 of fact chunk and 8 of data header.
  ASSERT_EQ(h.size(), 58u);
  EXPECT_EQ(tag(h, 0), "RIFF");
  // The RIFF size leaves out its own first 8 bytes. The data is 1000 frames of 2 channels with 4
  // bytes each, so 8000.
  EXPECT_EQ(le32(h, 4), 58u - 8 + 8000);
  EXPECT_EQ(tag(h, 8), "WAVE");
  EXPECT_EQ(tag(h, 12), "fmt ");
  EXPECT_EQ(le32(h, 16), 18u);
  EXPECT_EQ(le16(h, 20), 3);  // IEEE float
  EXPECT_EQ(le16(h, 22), 2);
  EXPECT_EQ(le32(h, 24), 48000u);
  EXPECT_EQ(le32(h, 28), 48000u * 8);
  EXPECT_EQ(le16(h, 32), 8);
  EXPECT_EQ(le16(h, 34), 32);
  EXPECT_EQ(le16(h, 36), 0);
  EXPECT_EQ(tag(h, 38), "fact");
  // The fact chunk counts frames, not single samples, so two channels do not double it.
  EXPECT_EQ(le32(h, 46), 1000u);
  EXPECT_EQ(tag(h, 50), "data");
  EXPECT_EQ(le32(h, 54), 8000u);
}

TEST(WavFormat, Pcm16HeaderFields) {
  const std::vector<uint8_t> h = buildWavHeader({SampleFormat::pcm16, 1, 44100}, 10);
  // PCM needs neither the format extension nor the fact chunk, which leaves 12 + 24 + 8 = 44
  // bytes.
  ASSERT_EQ(h.size(), 44u);
  EXPECT_EQ(le32(h, 4), 36u + 20);
  EXPECT_EQ(le32(h, 16), 16u);
  EXPECT_EQ(le16(h, 20), 1);  // PCM
  EXPECT_EQ(le16(h, 22), 1);
  EXPECT_EQ(le32(h, 28), 88200u);
  EXPECT_EQ(le16(h, 32), 2);
  EXPECT_EQ(le16(h, 34), 16);
  EXPECT_EQ(tag(h, 36), "data");
  EXPECT_EQ(le32(h, 40), 20u);
}

// The scale is 32767 on both sides, so -1 gives -32767 and not -32768. Halves go away from zero:
// 0.5 is 16383.5 and becomes 16384. NaN has its own row because converting it straight to an
// integer is undefined.
TEST(WavFormat, Pcm16ClipsAndRounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in;
    int out;
  } cases[] = {{0.0f, 0},         {1.0f, 32767},      {-1.0f, -32767},   {1.5f, 32767},
               {-7.0f, -32767},   {inf, 32767},       {-inf, -32767},    {nan, 0},
               {0.5f, 16384},     {-0.5f, -16384},    {1.0f / 32767, 1}, {0.4f / 32767, 0},
               {0.6f / 32767, 1}, {-0.6f / 32767, -1}};
  for (const auto& c : cases) EXPECT_EQ(floatToPcm16(c.in), c.out) << c.in;
}

TEST(WavFormat, SizeLimitKeepsEveryFieldWithin32Bits) {
  const WavFormat f{SampleFormat::float32, 2, 44100};
  // For 8 bytes a frame the limit is 536870904: with the 58 header bytes that makes 4294967290,
  // and one more frame would pass 4294967295.
  const uint64_t frames = maxWavFrames(f);
  EXPECT_LE(58 + frames * 8, 0xFFFFFFFFull);
  EXPECT_GT(58 + (frames + 1) * 8, 0xFFFFFFFFull);

  // The writer refuses to go past it rather than wrap the sizes around.
  WavWriter w;
  w.format = f;
  w.path = "big.wav";
  // The count is set by hand so that the limit is reached without writing gigabytes; a single
  // further frame must be refused.
  w.frames = frames;
  const float sample = 0.0f;
  const float* channels[] = {&sample, &sample};
  EXPECT_EQ(appendWav(w, channels, 1).code, ExitCode::output);
}

TEST(WavWriter, FloatRoundTripIsExact) {
  // Tiny values and values beyond full scale are included because a float file must neither round
  // nor clip them.
  const std::vector<float> left{0.0f, 1e-30f, -0.75f, 3.5f, 0.123456789f};
  const std::vector<float> right{-1.0f, 0.5f, 2e-8f, -3.5f, 1.0f};
  const std::vector<uint8_t> bytes = writeAndRead({SampleFormat::float32, 2, 44100}, left, right);
  WavData wav;
  std::string error;
  ASSERT_TRUE(parseWav(bytes.data(), bytes.size(), wav, error)) << error;
  ASSERT_EQ(wav.frames, 5u);
  EXPECT_EQ(le32(bytes, 46), 5u);  // the fact chunk was completed too
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(wav.samples[2 * i], left[i]);
    EXPECT_EQ(wav.samples[2 * i + 1], right[i]);
  }
}

TEST(WavWriter, Pcm16ValuesAreInterleavedLittleEndian) {
  const std::vector<float> left{1.0f, -1.0f, 0.25f};
  const std::vector<float> right{0.0f, 2.0f, -0.25f};
  const std::vector<uint8_t> bytes = writeAndRead({SampleFormat::pcm16, 2, 22050}, left, right);
  ASSERT_EQ(bytes.size(), 44u + 12);
  // Left and right alternate. 2.0 is clipped to 32767, and 0.25 is 8191.75 before rounding to
  // 8192.
  const int16_t expected[] = {32767, 0, -32767, 32767, 8192, -8192};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(static_cast<int16_t>(le16(bytes, 44 + 2 * i)), expected[i]) << i;
  }
}

TEST(WavWriter, UnwritablePathIsAnOutputError) {
  WavWriter w;
  const Status s = openWav(w, "/nonexistent-dir/x.wav", {});
  EXPECT_EQ(s.code, ExitCode::output);
  EXPECT_NE(s.message.find("/nonexistent-dir/x.wav"), std::string::npos);
}

TEST(WavReader, RefusesWhatItCannotRead) {
  std::vector<uint8_t> pcm24 = buildWavHeader({SampleFormat::pcm16, 1, 8000}, 0);
  // Byte 34 is the low byte of the bits per sample, so this is a valid header apart from its
  // sample size.
  pcm24[34] = 24;
  std::vector<uint8_t> noData = buildWavHeader({SampleFormat::pcm16, 1, 8000}, 0);
  // The data chunk starts at byte 36, so the cut removes it and keeps the whole format chunk.
  noData.resize(36);
  // In the last row the chunk ends at byte 21, the end of the input, while its padded end would be
  // 22. The parser must stop there and not compute a remaining length from a position past the
  // end.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a WAV file"},
      {"MIDI", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1}, "not a WAV file"},
      {"24-bit", pcm24, "unsupported"},
      {"no data chunk", noData, "without a data chunk"},
      // An odd-sized last chunk whose pad byte would lie past the end.
      {"odd chunk at the end",
       {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'E', 'V', 'f', 'm', 1, 0, 0, 0, 17},
       "without a format chunk"},
  };
  for (const auto& c : cases) {
    WavData wav;
    std::string error;
    // The first row passes a size of 0, where data() may be null, so the parser must look at the
    // size before any byte.
    EXPECT_FALSE(parseWav(c.bytes.data(), c.bytes.size(), wav, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(WavAnalysis, ComparisonFindsTheLargestDifferenceAndLayoutChanges) {
  WavData a;
  a.format = {SampleFormat::float32, 2, 44100};
  a.frames = 3;
  a.samples = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  WavData b = a;
  // Index 3 is frame 1, channel 1. The tiny change at index 4 comes later and must not replace the
  // larger one.
  b.samples[3] += 0.25f;
  b.samples[4] -= 1e-6f;
  WavComparison c = compareWavs(a, b);
  EXPECT_TRUE(c.sameLayout);
  EXPECT_NEAR(c.largestDifference, 0.25, 1e-7);
  EXPECT_EQ(c.frame, 1u);
  EXPECT_EQ(c.channel, 1);

  b = a;
  // NaN compares false with everything, so a plain search for the maximum would pass over it; it
  // has to count as an infinite difference.
  b.samples[5] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isinf(compareWavs(a, b).largestDifference));

  b = a;
  // The frame count and the sample vector must change together: 2 frames of 2 channels are 4
  // samples.
  b.frames = 2;
  b.samples.resize(4);
  c = compareWavs(a, b);
  EXPECT_FALSE(c.sameLayout);
  EXPECT_EQ(c.largestDifference, 0.0);
  EXPECT_NE(c.layoutProblem.find("3 frames against 2"), std::string::npos);
}

TEST(WavAnalysis, SummaryTellsSilenceFromSound) {
  WavData w;
  w.format = {SampleFormat::float32, 2, 100};
  w.frames = 2;
  w.samples = {0.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(summariseWav(w).silent);
  // A negative sample shows that the peak is an absolute value.
  w.samples[3] = -0.5f;
  const WavSummary s = summariseWav(w);
  EXPECT_FALSE(s.silent);
  EXPECT_EQ(s.peak, 0.5);
  EXPECT_EQ(s.peakFrame, 1u);
  EXPECT_NE(describeWav(w, s).find("silent: no"), std::string::npos);
  w.samples[0] = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(summariseWav(w).allFinite);
}
