// The record is what host projects store byte for byte, so these tests look at
// raw bytes (position and little-endian encoding), not only at field values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/program_record.h"

namespace corvane {
namespace {

using RecordBytes = std::array<uint8_t, kRecordSize>;

// Copies out the raw bytes, padding included. The copy is sizeof(record) long and the array
// kRecordSize, so the two must stay equal or it would run past the end.
RecordBytes bytesOf(const ProgramRecord& record) {
  RecordBytes bytes;
  std::memcpy(bytes.data(), &record, sizeof(record));
  return bytes;
}

TEST(ProgramRecordLayout, RecordAndBankHaveTheChunkSizes) {
  EXPECT_EQ(sizeof(ProgramRecord), 328u);
  EXPECT_EQ(sizeof(kFactoryPrograms), 6560u);
  // A bank chunk is the twenty records back to back.
  const auto* first = reinterpret_cast<const uint8_t*>(&kFactoryPrograms[0]);
  const auto* last = reinterpret_cast<const uint8_t*>(&kFactoryPrograms[kNumPrograms - 1]);
  // The starts of the first and the last record are 19 x 328 = 6232 bytes apart, so there is no
  // gap between records.
  EXPECT_EQ(last - first, 19 * 328);
}

// One field to check: a label for failure messages, a write that sets the field, and the place and
// bytes that must result. Only the field's own bytes are listed; the others are expected to stay
// zero.
struct FieldProbe {
  const char* field;
  std::function<void(ProgramRecord&)> write;
  // Counts alignment gaps too: sustainStretch is the single byte 88, yet hpfFreq starts at 92, the
  // next multiple of four.
  size_t offset;
  std::vector<uint8_t> bytes;  // what the write must put there, little-endian
};

// Writes one field of a zeroed record and checks that exactly the expected bytes
// at the expected offset changed.
TEST(ProgramRecordLayout, EachFieldLandsAtItsOffsetLittleEndian) {
  // Offsets follow from the nested blocks. A component takes 36 bytes, so the carriers start at
  // 100, 136 and 172 and the modulator at 208; its shape[6] is at 208 + 8 + 6 x 4 = 240. An
  // envelope takes 28 bytes, so they start at 244, 272 and 300, and the last releaseTime, at 300 +
  // 24 = 324, fills the final four bytes. The values make byte order and sign visible: 10000 is
  // 0x2710, stored as 10 27 00 00, and -104 is 0x98.
  const std::vector<FieldProbe> probes = {
      {"recordFormat", [](ProgramRecord& r) { r.recordFormat = 0x04030201; }, 0, {1, 2, 3, 4}},
      {"magic[31]", [](ProgramRecord& r) { r.magic[31] = 'x'; }, 35, {'x'}},
      {"recordSize", [](ProgramRecord& r) { r.recordSize = 328; }, 36, {0x48, 0x01, 0, 0}},
      {"recordSizeCheck",
       [](ProgramRecord& r) { r.recordSizeCheck = -329; },
       40,
       {0xB7, 0xFE, 0xFF, 0xFF}},
      {"name[0]", [](ProgramRecord& r) { r.name[0] = 'A'; }, 44, {'A'}},
      {"windowAmount", [](ProgramRecord& r) { r.windowAmount = -1; }, 76, {0xFF}},
      {"modDepth", [](ProgramRecord& r) { r.modDepth = 2; }, 77, {2}},
      {"lfoRate", [](ProgramRecord& r) { r.lfoRate = -104; }, 78, {0x98}},
      {"lfoDepth", [](ProgramRecord& r) { r.lfoDepth = 4; }, 79, {4}},
      {"bandFreq", [](ProgramRecord& r) { r.bandFreq = 1.0f; }, 80, {0, 0, 0x80, 0x3F}},
      {"crossMix", [](ProgramRecord& r) { r.crossMix = -120; }, 84, {0x88}},
      {"delayTime", [](ProgramRecord& r) { r.delayTime = 6; }, 85, {6}},
      {"velTimeAmount", [](ProgramRecord& r) { r.velTimeAmount = 7; }, 86, {7}},
      {"attackScale", [](ProgramRecord& r) { r.attackScale = -80; }, 87, {0xB0}},
      {"sustainStretch", [](ProgramRecord& r) { r.sustainStretch = 9; }, 88, {9}},
      {"hpfFreq", [](ProgramRecord& r) { r.hpfFreq = 2.0f; }, 92, {0, 0, 0, 0x40}},
      {"lpfFreq", [](ProgramRecord& r) { r.lpfFreq = -2.0f; }, 96, {0, 0, 0, 0xC0}},
      {"carrierComponents[0].kind",
       [](ProgramRecord& r) { r.carrierComponents[0].kind = 5; },
       100,
       {5}},
      {"carrierComponents[0].repeats",
       [](ProgramRecord& r) { r.carrierComponents[0].repeats = -2; },
       101,
       {0xFE}},
      {"carrierComponents[1].level",
       [](ProgramRecord& r) { r.carrierComponents[1].level = 1.0f; },
       140,
       {0, 0, 0x80, 0x3F}},
      {"carrierComponents[2].shape[0]",
       [](ProgramRecord& r) { r.carrierComponents[2].shape[0] = 2.0f; },
       180,
       {0, 0, 0, 0x40}},
      {"modulatorComponent.kind",
       [](ProgramRecord& r) { r.modulatorComponent.kind = 1; },
       208,
       {1}},
      {"modulatorComponent.shape[6]",
       [](ProgramRecord& r) { r.modulatorComponent.shape[6] = 1.0f; },
       240,
       {0, 0, 0x80, 0x3F}},
      {"envelopes[0].keySplit", [](ProgramRecord& r) { r.envelopes[0].keySplit = 32; }, 244, {32}},
      {"envelopes[0].levels[4]",
       [](ProgramRecord& r) { r.envelopes[0].levels[4] = 95; },
       250,
       {95}},
      {"envelopes[0].times[3]",
       [](ProgramRecord& r) { r.envelopes[0].times[3] = 10000; },
       264,
       {0x10, 0x27, 0, 0}},
      {"envelopes[1].keyScaling",
       [](ProgramRecord& r) { r.envelopes[1].keyScaling = -128; },
       273,
       {0x80}},
      {"envelopes[1].times[0]",
       [](ProgramRecord& r) { r.envelopes[1].times[0] = 15; },
       280,
       {15, 0, 0, 0}},
      {"envelopes[2].releaseTime",
       [](ProgramRecord& r) { r.envelopes[2].releaseTime = -1; },
       324,
       {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const FieldProbe& probe : probes) {
    SCOPED_TRACE(probe.field);
    // A fresh record for each probe, so an earlier write cannot cause or hide a mismatch.
    ProgramRecord record{};
    probe.write(record);
    RecordBytes expected{};
    std::copy(probe.bytes.begin(), probe.bytes.end(), expected.begin() + probe.offset);
    // Compares all 328 bytes, so a write that lands elsewhere or spills into a neighbour fails
    // too.
    EXPECT_EQ(bytesOf(record), expected);
  }
}

TEST(StampRecordHeader, WritesTheExactHeaderBytesAndNothingElse) {
  ProgramRecord record;
  // 0xAA occurs nowhere in the expected header, so a byte that stamping skipped can be recognised.
  std::memset(&record, 0xAA, sizeof(record));
  stampRecordHeader(record);
  const RecordBytes bytes = bytesOf(record);

  const uint8_t format[4] = {1, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(bytes.data(), format, 4));
  // 15 is the length of the text without its terminator; the loop below covers the terminator's
  // place and the rest of the 32-byte field.
  EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "quv417(Corvane)", 15));
  // Stale bytes behind the text would travel into every saved chunk.
  for (int i = 4 + 15; i < 36; ++i) EXPECT_EQ(bytes[i], 0) << "magic byte " << i - 4;
  const uint8_t size[4] = {0x48, 0x01, 0, 0};
  EXPECT_EQ(0, std::memcmp(bytes.data() + 36, size, 4));
  // -329 is ~328, the record size with every bit flipped: 0x00000148 becomes 0xFFFFFEB7, stored
  // low byte first.
  const uint8_t check[4] = {0xB7, 0xFE, 0xFF, 0xFF};
  EXPECT_EQ(0, std::memcmp(bytes.data() + 40, check, 4));

  // The header ends at 4 + 32 + 4 + 4 = 44, where the name begins; from there on the fill must be
  // intact.
  for (int i = 44; i < kRecordSize; ++i) EXPECT_EQ(bytes[i], 0xAA) << "byte " << i;
}

// What the engine holds: factory copies with their header stamped.
TEST(StampRecordHeader, StampedFactoryCopiesKeepTheirSound) {
  for (int p = 0; p < kNumPrograms; ++p) {
    SCOPED_TRACE(p);
    ProgramRecord copy = kFactoryPrograms[p];
    stampRecordHeader(copy);
    EXPECT_EQ(copy.recordFormat, kRecordFormat);
    EXPECT_EQ(copy.recordSize, kRecordSize);
    EXPECT_EQ(copy.recordSizeCheck, -329);
    // Compares the 284 bytes behind the header, name and padding included. The header is left out
    // because stamping may rewrite it.
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const uint8_t*>(&copy) + 44,
                             reinterpret_cast<const uint8_t*>(&kFactoryPrograms[p]) + 44,
                             kRecordSize - 44));
  }
}

}  // namespace
}  // namespace corvane
