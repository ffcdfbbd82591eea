// Host state chunks: framing, header checks, partial and oversized chunks, and
// loading arbitrary record bytes.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/chunk_trailer.h"
#include "dsp/wavetable.h"
#include "state_test_support.h"

namespace corvane::state_test {
namespace {

using ChunksTest = StatePluginTest;

// The twenty records alone, as every bank saved before the trailer.
constexpr int32_t kBankSize = kRecordSize * kNumPrograms;

// A bank whose records differ from every factory record, header stamped.
std::vector<ProgramRecord> distinctRecords(int count) {
  std::vector<ProgramRecord> records(count);
  for (int k = 0; k < count; ++k) {
    // Record k starts from factory program k + 1, wrapping round, so slot 19 gets program 0 and no
    // record equals the factory one in its own slot.
    records[k] = kFactoryPrograms[(k + 1) % kNumPrograms];
    stampRecordHeader(records[k]);
    std::snprintf(records[k].name, sizeof records[k].name, "Loaded %d", k);
    // Past twenty records the factory sources repeat (k = 0 and k = 20 both use program 1); the
    // name and this value keep them apart.
    records[k].windowAmount = static_cast<int8_t>(k);
  }
  return records;
}

TEST_F(ChunksTest, BankAfterConstructionHoldsTwentyStampedRecords) {
  void* data = nullptr;
  ASSERT_EQ(plugin->getChunk(&data, false), kBankChunkBytes);
  ASSERT_NE(data, nullptr);
  // 6560 is 20 records of 328 bytes. The trailer behind them is outside this comparison.
  EXPECT_EQ(std::memcmp(data, engine().programs, 6560), 0);
  const auto* records = static_cast<const ProgramRecord*>(data);
  for (int k = 0; k < kNumPrograms; ++k) {
    EXPECT_EQ(records[k].recordFormat, 1) << k;
    EXPECT_STREQ(records[k].magic, "quv417(Corvane)") << k;
    EXPECT_EQ(records[k].recordSize, 328) << k;
    // The check field is the bitwise complement of the size: ~328 = -329.
    EXPECT_EQ(records[k].recordSizeCheck, -329) << k;
  }
  EXPECT_STREQ(records[0].name, "Alto Sax");
}

TEST_F(ChunksTest, ProgramChunkIsTheCurrentRecord) {
  plugin->setProgram(5);
  void* data = nullptr;
  ASSERT_EQ(plugin->getChunk(&data, true), kProgramChunkBytes);
  EXPECT_EQ(recordBytes(*static_cast<const ProgramRecord*>(data)), recordBytes(program(5)));
  EXPECT_STREQ(static_cast<const ProgramRecord*>(data)->name, "Trumpet 3");
  // With nowhere to put the pointer the request is answered with size 0.
  EXPECT_EQ(plugin->getChunk(nullptr, true), 0);
}

// The audio thread writes the live records (controllers 20 and 21), so the
// host gets a copy, in storage of the plug-in's own that every request of
// the same kind reuses, and that a bank request leaves alone.
TEST_F(ChunksTest, ChunksAreCopiesThatLaterChangesDoNotReach) {
  void* programData = nullptr;
  void* bankData = nullptr;
  plugin->setProgram(5);
  ASSERT_EQ(plugin->getChunk(&programData, true), kProgramChunkBytes);
  ASSERT_EQ(plugin->getChunk(&bankData, false), kBankChunkBytes);
  EXPECT_NE(programData, static_cast<void*>(&program(5)));
  EXPECT_NE(bankData, static_cast<void*>(engine().programs));
  // Taken before the controller is sent, as the reference for both chunks handed out above.
  const std::vector<unsigned char> handedOut = recordBytes(program(5));
  // Controller 20 writes the live record's modulation depth.
  plugin->resume();
  plugin->processEvents(corvane::testing::EventList().midi(0, 0xB0, 20, 9).get());
  float left[16], right[16];
  float* outputs[2] = {left, right};
  // Queued events take effect while a block is processed, so the live record changes here and not
  // in processEvents.
  plugin->processReplacing(nullptr, outputs, 16);
  const int8_t written = program(5).modDepth;
  // If the controller had left the record as it was, the comparisons below would prove nothing
  // about copying.
  ASSERT_NE(written, static_cast<int8_t>(handedOut[offsetof(ProgramRecord, modDepth)]));
  EXPECT_EQ(recordBytes(*static_cast<const ProgramRecord*>(programData)), handedOut);
  EXPECT_EQ(static_cast<const ProgramRecord*>(bankData)[5].modDepth,
            static_cast<int8_t>(handedOut[offsetof(ProgramRecord, modDepth)]));

  void* again = nullptr;
  plugin->getChunk(&again, true);
  // Same address, new content: a caller that needs the earlier chunk must copy it before asking
  // for that kind again.
  EXPECT_EQ(again, programData);
  EXPECT_EQ(static_cast<const ProgramRecord*>(again)->modDepth, written);
  plugin->getChunk(&again, false);
  EXPECT_EQ(again, bankData);
}

TEST_F(ChunksTest, UnchangedBankRoundTripsByteForByte) {
  plugin->setParameter(1, 0.25f);  // a changed record travels like any other
  auto before = bank();
  std::vector<unsigned char> copy = before;
  // This size covers the records alone, so the chunk goes in without a trailer.
  EXPECT_EQ(plugin->setChunk(copy.data(), kBankSize, false), kBankSize);
  EXPECT_EQ(bank(), before);

  // Hosts may hand back the very bytes getChunk exposed.
  void* exposed = nullptr;
  plugin->getChunk(&exposed, false);
  // The source here is the plugin's own chunk storage, trailer included, so loading must cope with
  // being handed that memory.
  EXPECT_EQ(plugin->setChunk(exposed, kBankChunkBytes, false), kBankChunkBytes);
  EXPECT_EQ(bank(), before);
}

TEST_F(ChunksTest, ExposedBankRestoredAsProgramChunkShiftsTheRecords) {
  auto before = bank();
  plugin->setProgram(5);
  void* exposed = nullptr;
  plugin->getChunk(&exposed, false);
  // A program chunk is laid down from the current program onwards. With 5 current, record 0 goes
  // to slot 5 and record 14 to slot 19; records 15 to 19 find no slot, and slots 0 to 4 stay. The
  // answer is still the full size.
  EXPECT_EQ(plugin->setChunk(exposed, kBankChunkBytes, true), kBankChunkBytes);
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
  // Copied out of the plugin's storage, which the next program request would reuse.
  ProgramRecord third;
  std::memcpy(&third, data, sizeof third);

  plugin->setProgram(7);
  program(3).hpfFreq = 17.0f;  // the source slot changes afterwards; the copy must not
  float liveHighPass = engine().highPass.frequency;
  auto before = bank();
  // Only the 328 record bytes are passed, so no trailer can set the filters and the high-pass must
  // come from the record.
  EXPECT_EQ(plugin->setChunk(&third, kRecordSize, true), kRecordSize);

  EXPECT_EQ(recordBytes(program(7)), recordBytes(third));
  EXPECT_STREQ(program(7).name, third.name);
  auto after = bank();
  for (int k = 0; k < kNumPrograms; ++k) {
    if (k == 7) continue;
    EXPECT_EQ(std::memcmp(&after[k * kRecordSize], &before[k * kRecordSize], kRecordSize), 0) << k;
  }
  // The program number stays; the program is re-applied from its new record.
  EXPECT_EQ(core().currentProgramNumber, 7);
  EXPECT_EQ(engine().currentProgram, &program(7));
  EXPECT_NE(engine().highPass.frequency, liveHighPass);
  EXPECT_EQ(engine().highPass.frequency, third.hpfFreq);
}

// A restored chunk that replaces the current program re-applies it (tables,
// filters and effects follow the new record); one that leaves the current
// program alone, or is refused, re-applies nothing.
TEST_F(ChunksTest, ReplacingTheCurrentProgramReAppliesIt) {
  // `reApplied` is the expected outcome: true when the chunk is accepted and one of its whole
  // records lands on the current program's slot.
  struct Case {
    const char* what;
    int32_t current;
    int32_t byteSize;
    bool isPreset;
    bool damagedHeader;
    bool reApplied;
  };
  // 1000 bytes hold three whole records (984) and 16 spare bytes, so slots 0 to 2 are replaced:
  // program 2 is re-applied, program 12 is not. 300 bytes are less than one record and replace
  // nothing, although the chunk is accepted.
  const Case cases[] = {
      {"bank, program 0 current", 0, kBankSize, false, false, true},
      {"bank, program 12 current", 12, kBankSize, false, false, true},
      {"three-record bank, program 2 current", 2, 1000, false, false, true},
      {"three-record bank, program 12 current", 12, 1000, false, false, false},
      {"program chunk", 7, kRecordSize, true, false, true},
      {"program chunk without a whole record", 7, 300, true, false, false},
      {"refused bank", 0, kBankSize, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Called by hand to give each case a fresh plugin; otherwise the records and live filters of
    // one case would leak into the next.
    SetUp();
    plugin->setProgram(c.current);
    plugin->setParameter(4, 0.9f);  // a live high-pass the record does not hold
    const float liveHighPass = engine().highPass.frequency;
    const std::vector<float> liveCarrier(engine().carrierTable, engine().carrierTable + 441);
    const float liveEnsemble = engine().ensemble.activeRate;

    // Every record of the chunk differs from the factory's in its tables and filters.
    std::vector<ProgramRecord> records(kNumPrograms);
    for (int k = 0; k < kNumPrograms; ++k) {
      // Record 0 of a program chunk lands on the current slot, so that is the program it is
      // derived from; bank records are derived from their own slots.
      records[k] = program(c.isPreset ? c.current : k);
      records[k].windowAmount = static_cast<int8_t>(records[k].windowAmount + 37);
      records[k].carrierComponents[0].level *= 0.5f;
      records[k].hpfFreq = 321.0f;
      records[k].crossMix = 0;
    }
    // Damaging the first header is enough to have the whole bank refused.
    if (c.damagedHeader) records[0].recordFormat = 2;
    // Copied before the load, because a successful load overwrites the slot. The record that
    // reaches the current program is number 0 in a program chunk and number `current` in a bank.
    ProgramRecord expected = c.reApplied ? records[c.isPreset ? 0 : c.current] : program(c.current);
    const int32_t answer = plugin->setChunk(records.data(), c.byteSize, c.isPreset);
    EXPECT_EQ(answer, c.damagedHeader ? 0 : c.byteSize);

    const std::vector<float> carrier(engine().carrierTable, engine().carrierTable + 441);
    if (c.reApplied) {
      std::vector<float> built(441), scratch(static_cast<size_t>(wavetableScratchLength(441)));
      // The expected table is built with the same function from the same record, so the floats can
      // be compared exactly.
      buildCarrierTable(expected.carrierComponents, expected.windowAmount, built.data(), 441,
                        scratch.data());
      EXPECT_EQ(carrier, built);
      EXPECT_EQ(engine().highPass.frequency, 321.0f);
      EXPECT_EQ(engine().ensemble.activeRate, 0.0f);  // crossMix 0 switches it off
    } else {
      EXPECT_EQ(carrier, liveCarrier);
      // The live high-pass set through parameter 4 has to survive, which shows that the program
      // was not quietly applied again.
      EXPECT_EQ(engine().highPass.frequency, liveHighPass);
      EXPECT_EQ(engine().ensemble.activeRate, liveEnsemble);
    }
    EXPECT_EQ(core().currentProgramNumber, c.current);
    TearDown();
  }
}

struct HeaderCase {
  const char* what;
  // Counted from the start of the chunk, so it can also point into a later record.
  size_t offset;
  int32_t value;  // written at offset (one byte for magic offsets)
  bool accepted;
};

TEST_F(ChunksTest, HeaderFieldsDecideAcceptance) {
  const size_t magic = offsetof(ProgramRecord, magic);
  // Only the first six characters of the magic decide: a change at index 5 is refused, one at
  // index 6 or 31 is accepted. The header of the second record is not looked at, so a wrong size
  // there passes.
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
    // A magic case changes a single character; writing four bytes would alter its neighbours and
    // blur which one decides.
    if (c.offset >= magic && c.offset < magic + kMagicLength)
      bytes[c.offset] = static_cast<unsigned char>(c.value);
    else
      std::memcpy(bytes + c.offset, &c.value, sizeof c.value);
    std::vector<unsigned char> chunk(bytes, bytes + kBankSize);
    auto before = bank();

    int32_t result = plugin->setChunk(chunk.data(), kBankSize, false);
    if (c.accepted) {
      EXPECT_EQ(result, kBankSize);
      // The bank equals the chunk with the altered byte still in it: accepted headers are stored
      // as they came, not stamped anew.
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
  // The header in `records` is good, so the size alone decides here: 43 bytes are refused, while
  // 44 are accepted below.
  EXPECT_EQ(plugin->setChunk(records.data(), 43, true), 0);
  EXPECT_EQ(plugin->setChunk(records.data(), -1, true), 0);
  EXPECT_EQ(plugin->setChunk(records.data(), INT32_MIN, false), 0);
  EXPECT_EQ(plugin->setChunk(nullptr, kRecordSize, true), 0);
  EXPECT_EQ(plugin->setChunk(nullptr, kBankSize, false), 0);
  EXPECT_EQ(bank(), before);
  // A good header with no whole record is accepted and copies nothing.
  EXPECT_EQ(plugin->setChunk(records.data(), 44, true), 44);
  // One byte short of a record, so still nothing is copied, though the answer is the full size.
  EXPECT_EQ(plugin->setChunk(records.data(), 327, false), 327);
  EXPECT_EQ(bank(), before);
}

TEST_F(ChunksTest, HeaderIsReadFromUnalignedBytes) {
  auto records = distinctRecords(1);
  std::vector<unsigned char> buffer(kRecordSize + 1);
  // Starting one byte into the buffer puts the header's integers at odd addresses, so they cannot
  // be relied on to be aligned when read.
  std::memcpy(buffer.data() + 1, records.data(), kRecordSize);
  EXPECT_EQ(plugin->setChunk(buffer.data() + 1, kRecordSize, true), kRecordSize);
  EXPECT_EQ(recordBytes(program(0)), recordBytes(records[0]));
}

// Slots firstReplaced to firstReplaced + replaced - 1 are expected to change and the others to
// keep their bytes.
struct PartialCase {
  const char* what;
  int32_t byteSize;
  bool isPreset;
  int32_t current;
  int firstReplaced;
  int replaced;
};

TEST_F(ChunksTest, WholeRecordsAreCopiedUpToTheLastProgram) {
  // `replaced` is the smaller of the whole records in the chunk and the slots left from the first
  // one. 8200 bytes are 25 records, but a bank has 20 slots; 656 bytes are two records, but from
  // program 19 one slot is left; a bank laid down from 12 fills 20 - 12 = 8.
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
    // The largest case, 8200 bytes, uses all 25 records; a smaller count would make the copy below
    // read past them.
    auto records = distinctRecords(25);
    std::vector<unsigned char> chunk(c.byteSize);
    std::memcpy(chunk.data(), records.data(), chunk.size());
    auto before = bank();

    EXPECT_EQ(plugin->setChunk(chunk.data(), c.byteSize, c.isPreset), c.byteSize);
    auto after = bank();
    for (int k = 0; k < kNumPrograms; ++k) {
      // Negative for slots before the first replaced one, which therefore count as kept.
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
  // Full repaints are counted only while an editor window is set, as the last step of this test
  // shows.
  plugin->editorState.editorWindow = fakeEditorWindow();
  plugin->editorState.fullRepaintCount = 0;

  // Filled with a marker before each load, so that a value left unrefreshed would stand out.
  fillParamCache(kUnset);
  ASSERT_EQ(plugin->setChunk(records.data(), kRecordSize, true), kRecordSize);
  expectParamCacheFresh();
  EXPECT_EQ(core().paramCache[0], 42 * 0.01f);
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 1);

  fillParamCache(kUnset);
  records[0].recordFormat = 2;
  ASSERT_EQ(plugin->setChunk(records.data(), kRecordSize, true), 0);
  expectParamCacheFresh();
  // A refused chunk also refreshes the cache and repaints, so the count goes up although no record
  // changed.
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 2);

  fillParamCache(kUnset);
  ASSERT_EQ(plugin->setChunk(nullptr, -5, true), 0);
  expectParamCacheFresh();
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 3);

  plugin->editorState.editorWindow = nullptr;
  plugin->setChunk(records.data(), kRecordSize, true);
  // The format is still 2, so this load is refused like the one above that did repaint; the
  // missing window is what makes the difference.
  EXPECT_EQ(plugin->editorState.fullRepaintCount, 3);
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
    // Runs 1 to 19 and then 0, so a plugin standing at program 0 changes program at every step,
    // and stands at 0 again afterwards.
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
  // Fixed seeds make a failing bank reproducible; the trace names the seed.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<unsigned char> chunk(kBankSize);
    for (auto& byte : chunk) byte = static_cast<unsigned char>(random());
    // Some seeds keep plausible floats so that filters and tables are built
    // from finite numbers as well as from garbage.
    if (seed % 3 == 0) {
      // Applies to seeds 3, 6, 9 and 12. The three filter frequencies become finite but may be
      // negative or far outside the audible range.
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
    // Only the bytes before `name` are replaced, and only in the first record. Its other fields
    // and the whole of the later records, headers included, stay random.
    std::memcpy(chunk.data(), &header, offsetof(ProgramRecord, name));
    ASSERT_EQ(plugin->setChunk(chunk.data(), kBankSize, false), kBankSize);
    // The samples are dropped on purpose: random records need not sound like anything, and getting
    // through every program without a fault is the test.
    playEveryProgram(2);
  }
}

TEST_F(ChunkBytesTest, RandomProgramChunkOnTheCurrentProgramPlaysWithoutFault) {
  std::mt19937 random(99);
  // The plugin is not renewed between rounds, so each record is loaded on top of the filters and
  // notes the previous one left behind.
  for (int round = 0; round < 20; ++round) {
    ProgramRecord record{};
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(random());
    // Has to follow the random fill, which would otherwise overwrite the header and have the chunk
    // refused.
    stampRecordHeader(record);
    ASSERT_EQ(plugin->setChunk(&record, kRecordSize, true), kRecordSize);
    renderWithNotes(2);  // live: the fields read per note and per sample
  }
}

}  // namespace
}  // namespace corvane::state_test
