// Host state chunks: framing, header checks, partial and oversized chunks, and
// loading arbitrary record bytes.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "state_test_support.h"

namespace corvane::state_test {
namespace {

using ChunksTest = StatePluginTest;

constexpr int32_t kBankSize = kRecordSize * kNumPrograms;

// A bank whose records differ from every factory record, header stamped.
std::vector<ProgramRecord> distinctRecords(int count) {
  std::vector<ProgramRecord> records(count);
  for (int k = 0; k < count; ++k) {
    records[k] = kFactoryPrograms[(k + 1) % kNumPrograms];
    stampRecordHeader(records[k]);
    std::snprintf(records[k].name, sizeof records[k].name, "Loaded %d", k);
    records[k].windowAmount = static_cast<int8_t>(k);
  }
  return records;
}

TEST_F(ChunksTest, BankAfterConstructionHoldsTwentyStampedRecords) {
  void* data = nullptr;
  ASSERT_EQ(plugin->getChunk(&data, false), 6560);
  ASSERT_EQ(data, static_cast<void*>(engine().programs));
  const auto* records = static_cast<const ProgramRecord*>(data);
  for (int k = 0; k < kNumPrograms; ++k) {
    EXPECT_EQ(records[k].recordFormat, 1) << k;
    EXPECT_STREQ(records[k].magic, "quv417(Corvane)") << k;
    EXPECT_EQ(records[k].recordSize, 328) << k;
    EXPECT_EQ(records[k].recordSizeCheck, -329) << k;
  }
  EXPECT_STREQ(records[0].name, "Alto Sax");
}

TEST_F(ChunksTest, ProgramChunkIsTheCurrentRecord) {
  plugin->setProgram(5);
  void* data = nullptr;
  ASSERT_EQ(plugin->getChunk(&data, true), 328);
  EXPECT_EQ(data, static_cast<void*>(&program(5)));
  EXPECT_STREQ(static_cast<const ProgramRecord*>(data)->name, "Trumpet 3");
  EXPECT_EQ(plugin->getChunk(nullptr, true), 0);
}

TEST_F(ChunksTest, UnchangedBankRoundTripsByteForByte) {
  plugin->setParameter(1, 0.25f);  // a changed record travels like any other
  auto before = bank();
  std::vector<unsigned char> copy = before;
  EXPECT_EQ(plugin->setChunk(copy.data(), kBankSize, false), kBankSize);
  EXPECT_EQ(bank(), before);

  // Hosts may hand back the very bytes getChunk exposed.
  void* exposed = nullptr;
  plugin->getChunk(&exposed, false);
  EXPECT_EQ(plugin->setChunk(exposed, kBankSize, false), kBankSize);
  EXPECT_EQ(bank(), before);
}

TEST_F(ChunksTest, ExposedBankRestoredAsProgramChunkOverlapsItself) {
  auto before = bank();
  plugin->setProgram(5);
  void* exposed = nullptr;
  plugin->getChunk(&exposed, false);
  EXPECT_EQ(plugin->setChunk(exposed, kBankSize, true), kBankSize);
  auto after = bank();
  for (int k = 0; k < kNumPrograms; ++k) {
    int source = k < 5 ? k : k - 5;
    EXPECT_EQ(std::memcmp(&after[k * kRecordSize], &before[source * kRecordSize], kRecordSize), 0)
        << "program " << k;
  }
}

TEST_F(ChunksTest, ProgramChunkReplacesTheCurrentProgramOnly) {
  plugin->setProgram(3);
  void* data = nullptr;
  plugin->getChunk(&data, true);
  ProgramRecord third;
  std::memcpy(&third, data, sizeof third);

  plugin->setProgram(7);
  program(3).hpfFreq = 17.0f;  // the source slot changes afterwards; the copy must not
  float liveHighPass = engine().highPass.frequency;
  auto before = bank();
  EXPECT_EQ(plugin->setChunk(&third, kRecordSize, true), kRecordSize);

  EXPECT_EQ(recordBytes(program(7)), recordBytes(third));
  EXPECT_STREQ(program(7).name, third.name);
  auto after = bank();
  for (int k = 0; k < kNumPrograms; ++k) {
    if (k == 7) continue;
    EXPECT_EQ(std::memcmp(&after[k * kRecordSize], &before[k * kRecordSize], kRecordSize), 0) << k;
  }
  // Loading does not apply: the program number and the live filters stay.
  EXPECT_EQ(core().currentProgramNumber, 7);
  EXPECT_EQ(engine().currentProgram, &program(7));
  EXPECT_EQ(engine().highPass.frequency, liveHighPass);
}

struct HeaderCase {
  const char* what;
  size_t offset;
  int32_t value;  // written at offset (one byte for magic offsets)
  bool accepted;
};

TEST_F(ChunksTest, HeaderFieldsDecideAcceptance) {
  const size_t magic = offsetof(ProgramRecord, magic);
  const HeaderCase cases[] = {
      {"recordSize 327", offsetof(ProgramRecord, recordSize), 327, false},
      {"recordFormat 2", offsetof(ProgramRecord, recordFormat), 2, false},
      {"recordFormat 0", offsetof(ProgramRecord, recordFormat), 0, false},
      {"recordSizeCheck -328", offsetof(ProgramRecord, recordSizeCheck), -328, false},
      {"recordSizeCheck 328", offsetof(ProgramRecord, recordSizeCheck), 328, false},
      {"magic first character", magic, 'Q', false},
      {"magic sixth character", magic + 5, '8', false},
      {"magic seventh character", magic + 6, '[', true},
      {"magic last character", magic + 31, 'z', true},
      {"second record's size", kRecordSize + offsetof(ProgramRecord, recordSize), 1, true},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto records = distinctRecords(kNumPrograms);
    auto* bytes = reinterpret_cast<unsigned char*>(records.data());
    if (c.offset >= magic && c.offset < magic + kMagicLength)
      bytes[c.offset] = static_cast<unsigned char>(c.value);
    else
      std::memcpy(bytes + c.offset, &c.value, sizeof c.value);
    std::vector<unsigned char> chunk(bytes, bytes + kBankSize);
    auto before = bank();

    int32_t result = plugin->setChunk(chunk.data(), kBankSize, false);
    if (c.accepted) {
      EXPECT_EQ(result, kBankSize);
      EXPECT_EQ(bank(), chunk);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(bank(), before);
    }
  }
}

TEST_F(ChunksTest, MissingOrShortDataIsRefused) {
  auto records = distinctRecords(1);
  auto before = bank();
  EXPECT_EQ(plugin->setChunk(records.data(), 0, true), 0);
  EXPECT_EQ(plugin->setChunk(records.data(), 43, true), 0);
  EXPECT_EQ(plugin->setChunk(records.data(), -1, true), 0);
  EXPECT_EQ(plugin->setChunk(records.data(), INT32_MIN, false), 0);
  EXPECT_EQ(plugin->setChunk(nullptr, kRecordSize, true), 0);
  EXPECT_EQ(plugin->setChunk(nullptr, kBankSize, false), 0);
  EXPECT_EQ(bank(), before);
  // A good header with no whole record is accepted and copies nothing.
  EXPECT_EQ(plugin->setChunk(records.data(), 44, true), 44);
  EXPECT_EQ(plugin->setChunk(records.data(), 327, false), 327);
  EXPECT_EQ(bank(), before);
}

TEST_F(ChunksTest, HeaderIsReadFromUnalignedBytes) {
  auto records = distinctRecords(1);
  std::vector<unsigned char> buffer(kRecordSize + 1);
  std::memcpy(buffer.data() + 1, records.data(), kRecordSize);
  EXPECT_EQ(plugin->setChunk(buffer.data() + 1, kRecordSize, true), kRecordSize);
  EXPECT_EQ(recordBytes(program(0)), recordBytes(records[0]));
}

struct PartialCase {
  const char* what;
  int32_t byteSize;
  bool isPreset;
  int32_t current;
  int firstReplaced;
  int replaced;
};

TEST_F(ChunksTest, WholeRecordsAreCopiedUpToTheLastProgram) {
  const PartialCase cases[] = {
      {"1000-byte bank", 1000, false, 0, 0, 3},
      {"8200-byte bank", 8200, false, 4, 0, 20},
      {"656-byte program chunk at 19", 656, true, 19, 19, 1},
      {"bank as program chunk at 12", kBankSize, true, 12, 12, 8},
      {"two records at program 3", 2 * kRecordSize + 100, true, 3, 3, 2},
  };
  for (const PartialCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    plugin->setProgram(c.current);
    auto records = distinctRecords(25);
    std::vector<unsigned char> chunk(c.byteSize);
    std::memcpy(chunk.data(), records.data(), chunk.size());
    auto before = bank();

    EXPECT_EQ(plugin->setChunk(chunk.data(), c.byteSize, c.isPreset), c.byteSize);
    auto after = bank();
    for (int k = 0; k < kNumPrograms; ++k) {
      int source = k - c.firstReplaced;
      bool replaced = source >= 0 && source < c.replaced;
      const unsigned char* expected =
          replaced ? &chunk[source * kRecordSize] : &before[k * kRecordSize];
      EXPECT_EQ(std::memcmp(&after[k * kRecordSize], expected, kRecordSize), 0) << "program " << k;
    }
    EXPECT_EQ(core().currentProgramNumber, c.current);
    TearDown();
  }
}

TEST_F(ChunksTest, AcceptedAndRefusedChunksRefreshParamCacheAndRepaint) {
  auto records = distinctRecords(1);
  records[0].windowAmount = 42;
  core().editorWindow = fakeEditorWindow();
  core().fullRepaintCount = 0;

  fillParamCache(kUnset);
  ASSERT_EQ(plugin->setChunk(records.data(), kRecordSize, true), kRecordSize);
  expectParamCacheFresh();
  EXPECT_EQ(core().paramCache[0], 42 * 0.01f);
  EXPECT_EQ(core().fullRepaintCount, 1);

  fillParamCache(kUnset);
  records[0].recordFormat = 2;
  ASSERT_EQ(plugin->setChunk(records.data(), kRecordSize, true), 0);
  expectParamCacheFresh();
  EXPECT_EQ(core().fullRepaintCount, 2);

  fillParamCache(kUnset);
  ASSERT_EQ(plugin->setChunk(nullptr, -5, true), 0);
  expectParamCacheFresh();
  EXPECT_EQ(core().fullRepaintCount, 3);

  core().editorWindow = nullptr;
  plugin->setChunk(records.data(), kRecordSize, true);
  EXPECT_EQ(core().fullRepaintCount, 3);
}

bool allFinite(const std::vector<float>& samples) {
  for (float s : samples)
    if (!std::isfinite(s)) return false;
  return true;
}

class ChunkBytesTest : public StatePluginTest {
 protected:
  // Plays notes on every program in turn, each one freshly applied.
  std::vector<float> playEveryProgram(int blocks) {
    std::vector<float> all;
    for (int p = 1; p <= kNumPrograms; ++p) {
      plugin->setProgram(p % kNumPrograms);
      auto out = renderWithNotes(blocks);
      all.insert(all.end(), out.begin(), out.end());
    }
    return all;
  }
};

TEST_F(ChunkBytesTest, FactoryBankPlaysFiniteOnEveryProgram) {
  auto out = playEveryProgram(4);
  EXPECT_TRUE(allFinite(out));
}

// Records are taken as they come once the first header passes, so every other
// byte may be anything: applying and playing such programs must be safe.
TEST_F(ChunkBytesTest, RandomBanksWithAGoodFirstHeaderPlayWithoutFault) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<unsigned char> chunk(kBankSize);
    for (auto& byte : chunk) byte = static_cast<unsigned char>(random());
    // Some seeds keep plausible floats so that filters and tables are built
    // from finite numbers as well as from garbage.
    if (seed % 3 == 0) {
      auto* records = reinterpret_cast<ProgramRecord*>(chunk.data());
      for (int k = 0; k < kNumPrograms; ++k) {
        std::uniform_real_distribution<float> any(-30000.0f, 30000.0f);
        records[k].bandFreq = any(random);
        records[k].hpfFreq = any(random);
        records[k].lpfFreq = any(random);
      }
    }
    ProgramRecord header{};
    stampRecordHeader(header);
    std::memcpy(chunk.data(), &header, offsetof(ProgramRecord, name));
    ASSERT_EQ(plugin->setChunk(chunk.data(), kBankSize, false), kBankSize);
    playEveryProgram(2);
  }
}

TEST_F(ChunkBytesTest, RandomProgramChunkOnTheCurrentProgramPlaysWithoutFault) {
  std::mt19937 random(99);
  for (int round = 0; round < 20; ++round) {
    ProgramRecord record{};
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(random());
    stampRecordHeader(record);
    ASSERT_EQ(plugin->setChunk(&record, kRecordSize, true), kRecordSize);
    renderWithNotes(2);  // live: the fields read per note and per sample
  }
}

}  // namespace
}  // namespace corvane::state_test
