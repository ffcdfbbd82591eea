// The trailer of live settings after a chunk's records: its format, what a
// reload takes from it, and that a cut or damaged one leaves the records to
// load alone.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/chunk_trailer.h"
#include "state_test_support.h"

namespace corvane::state_test {
namespace {

using ChunkTrailerTest = StatePluginTest;

std::vector<unsigned char> trailerBytes(const ChunkTrailer& trailer) {
  std::vector<unsigned char> bytes(kTrailerBytes);
  writeChunkTrailer(trailer, bytes.data());
  return bytes;
}

TEST(ChunkTrailerFormat, ChecksWithTheStandardCrc32AndReadsBackWhatWasWritten) {
  const char text[] = "123456789";  // the polynomial's published check value
  EXPECT_EQ(trailerCheck(reinterpret_cast<const unsigned char*>(text), 9), 0xCBF43926u);

  const std::vector<unsigned char> bytes = trailerBytes({457.0f, 6500.0f});
  EXPECT_EQ(std::memcmp(bytes.data(), "CvTr", 4), 0);
  ChunkTrailer read{};
  ASSERT_TRUE(readChunkTrailer(bytes.data(), bytes.size(), read));
  EXPECT_EQ(read.highPass, 457.0f);
  EXPECT_EQ(read.lowPass, 6500.0f);
}

// A later version adds its fields before the check; this one still takes
// the two it knows. A version below 1 or a length that is not the bytes
// there are is no trailer.
TEST(ChunkTrailerFormat, TakesItsFieldsFromALongerLaterVersionOnly) {
  struct Case {
    const char* what;
    int32_t version;
    int32_t length;
    size_t size;  // bytes handed to the reader
    bool read;
  };
  const Case cases[] = {
      {"version 2, four bytes more", 2, 28, 28, true},
      {"version 0", 0, 24, 24, false},
      {"length short of the fields", 1, 20, 20, false},
      {"length past the bytes there are", 1, 28, 24, false},
      {"bytes past the length", 1, 24, 28, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes(c.size, 0xA5);
    std::memcpy(bytes.data(), kTrailerTag, 4);
    std::memcpy(bytes.data() + 4, &c.version, 4);
    std::memcpy(bytes.data() + 8, &c.length, 4);
    const float highPass = 80.0f, lowPass = 9000.0f;
    std::memcpy(bytes.data() + 12, &highPass, 4);
    std::memcpy(bytes.data() + 16, &lowPass, 4);
    const uint32_t check = trailerCheck(bytes.data(), c.size - 4);
    std::memcpy(bytes.data() + c.size - 4, &check, 4);
    ChunkTrailer read{};
    EXPECT_EQ(readChunkTrailer(bytes.data(), bytes.size(), read), c.read);
    if (c.read) {
      EXPECT_EQ(read.highPass, highPass);
      EXPECT_EQ(read.lowPass, lowPass);
    }
  }
}

TEST_F(ChunkTrailerTest, ChunksEndWithTheLiveFilters) {
  plugin->setProgram(9);
  for (const bool isPreset : {false, true}) {
    SCOPED_TRACE(isPreset ? "program chunk" : "bank chunk");
    void* data = nullptr;
    const int32_t size = plugin->getChunk(&data, isPreset);
    ASSERT_EQ(size, isPreset ? kProgramChunkBytes : kBankChunkBytes);
    const auto* bytes = static_cast<const unsigned char*>(data);
    ChunkTrailer trailer{};
    ASSERT_TRUE(readChunkTrailer(bytes + size - kTrailerBytes, kTrailerBytes, trailer));
    EXPECT_EQ(trailer.highPass, program(9).hpfFreq);
    EXPECT_EQ(trailer.lowPass, program(9).lpfFreq);
  }
  plugin->setParameter(4, 0.3f);
  plugin->setParameter(5, 0.25f);
  void* data = nullptr;
  const int32_t size = plugin->getChunk(&data, false);
  ChunkTrailer trailer{};
  ASSERT_TRUE(readChunkTrailer(static_cast<const unsigned char*>(data) + size - kTrailerBytes,
                               kTrailerBytes, trailer));
  EXPECT_EQ(trailer.highPass, 457.0f);
  EXPECT_EQ(trailer.lowPass, 6500.0f);
}

// Live filters set through the host, a chunk taken and loaded into a fresh
// plug-in: the filters are designed exactly as they were, not as the record
// has them.
TEST_F(ChunkTrailerTest, AFreshPluginTakesTheLiveFiltersAfterTheProgram) {
  for (const bool isPreset : {false, true}) {
    SCOPED_TRACE(isPreset ? "program chunk" : "bank chunk");
    SetUp();
    plugin->setProgram(12);
    plugin->setParameter(4, 0.3f);
    plugin->setParameter(5, 0.25f);
    const Biquad highPass = engine().highPass;
    const Biquad lowPass = engine().lowPass;
    const float readBack[2] = {plugin->getParameter(4), plugin->getParameter(5)};
    ASSERT_NE(highPass.frequency, program(12).hpfFreq);
    ASSERT_NE(lowPass.frequency, program(12).lpfFreq);
    void* data = nullptr;
    const int32_t size = plugin->getChunk(&data, isPreset);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);

    SetUp();  // a fresh plug-in
    plugin->setProgram(12);
    std::vector<unsigned char> copy = chunk;
    ASSERT_EQ(plugin->setChunk(copy.data(), size, isPreset), size);
    for (const auto& [live, saved] :
         {std::pair{&engine().highPass, &highPass}, std::pair{&engine().lowPass, &lowPass}}) {
      EXPECT_EQ(live->frequency, saved->frequency);
      EXPECT_EQ(live->b0, saved->b0);
      EXPECT_EQ(live->a1, saved->a1);
      EXPECT_EQ(live->a2, saved->a2);
    }
    expectParamCacheFresh();
    EXPECT_EQ(plugin->getParameter(4), readBack[0]);
    EXPECT_EQ(plugin->getParameter(5), readBack[1]);
    TearDown();
  }
}

// Every cut of the trailer and every byte of it changed: the chunk still
// loads its records, is answered in full, and the live filters are the
// record's, as after a chunk without a trailer.
TEST_F(ChunkTrailerTest, ACutOrDamagedTrailerLeavesTheRecordsToLoadAlone) {
  for (const bool isPreset : {false, true}) {
    SCOPED_TRACE(isPreset ? "program chunk" : "bank chunk");
    plugin->setProgram(9);
    plugin->setParameter(1, 0.2f);  // a record that differs from the factory's
    plugin->setParameter(4, 0.3f);
    plugin->setParameter(5, 0.25f);
    void* data = nullptr;
    const int32_t size = plugin->getChunk(&data, isPreset);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data),
                                           static_cast<unsigned char*>(data) + size);
    const int32_t records = size - static_cast<int32_t>(kTrailerBytes);
    const ProgramRecord saved = program(9);

    std::vector<std::vector<unsigned char>> damaged;
    for (int32_t cut = records; cut < size; ++cut)
      damaged.emplace_back(chunk.begin(), chunk.begin() + cut);
    for (int32_t at = records; at < size; ++at) {
      for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
        damaged.push_back(chunk);
        damaged.back()[static_cast<size_t>(at)] ^= flip;
      }
    }
    for (std::vector<unsigned char>& bytes : damaged) {
      SCOPED_TRACE(bytes.size());
      plugin->setParameter(4, 0.6f);  // a live filter the re-application replaces
      const auto answer = static_cast<int32_t>(bytes.size());
      ASSERT_EQ(plugin->setChunk(bytes.data(), answer, isPreset), answer);
      EXPECT_EQ(recordBytes(program(9)), recordBytes(saved));
      EXPECT_EQ(engine().highPass.frequency, saved.hpfFreq);
      EXPECT_EQ(engine().lowPass.frequency, saved.lpfFreq);
      EXPECT_EQ(core().currentProgramNumber, 9);
      expectParamCacheFresh();
    }
    auto out = renderWithNotes(2);
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
  }
}

// A well-formed trailer whose settings are anything at all: the filter
// designs clamp them, and the plug-in plays on, finite.
TEST_F(ChunkTrailerTest, ExtremeSettingsInAWellFormedTrailerPlayFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {std::nanf(""), inf, -inf, -5.0f, 0.0f, 1e30f, 1e-40f, 30000.0f};
  for (const float value : values) {
    SCOPED_TRACE(value);
    std::vector<unsigned char> chunk(kProgramChunkBytes);
    std::memcpy(chunk.data(), &program(0), kRecordSize);
    const std::vector<unsigned char> trailer = trailerBytes({value, value});
    std::memcpy(chunk.data() + kRecordSize, trailer.data(), kTrailerBytes);
    ASSERT_EQ(plugin->setChunk(chunk.data(), kProgramChunkBytes, true), kProgramChunkBytes);
    const auto out = renderWithNotes(4);
    for (float s : out) ASSERT_TRUE(std::isfinite(s));
    for (int i = 0; i < core().numParams; ++i) {
      const float read = plugin->getParameter(i);
      EXPECT_TRUE(read >= 0.0f && read <= 1.0f) << "parameter " << i;
    }
  }
}

// The live filters belong to the program the chunk re-applies: a chunk that
// leaves the current program alone leaves them alone too.
TEST_F(ChunkTrailerTest, IsIgnoredWhenTheCurrentProgramIsNotReplaced) {
  plugin->setProgram(12);
  plugin->setParameter(4, 0.6f);
  const float liveHighPass = engine().highPass.frequency;
  std::vector<unsigned char> chunk(3 * kRecordSize + kTrailerBytes);
  std::memcpy(chunk.data(), engine().programs, 3 * kRecordSize);
  const std::vector<unsigned char> trailer = trailerBytes({100.0f, 3000.0f});
  std::memcpy(chunk.data() + 3 * kRecordSize, trailer.data(), kTrailerBytes);
  const auto size = static_cast<int32_t>(chunk.size());
  ASSERT_EQ(plugin->setChunk(chunk.data(), size, false), size);
  EXPECT_EQ(engine().highPass.frequency, liveHighPass);

  plugin->setProgram(2);  // now the chunk replaces the current program
  ASSERT_EQ(plugin->setChunk(chunk.data(), size, false), size);
  EXPECT_EQ(engine().highPass.frequency, 100.0f);
  EXPECT_EQ(engine().lowPass.frequency, 3000.0f);
}

}  // namespace
}  // namespace corvane::state_test
