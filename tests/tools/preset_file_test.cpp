// .fxp and .fxb files: the bytes on disk, round trips, and every way a file
// can lie about its sizes.
#include "corvane-render/preset_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "corvane-render/big_endian.h"
#include "tests/tools/smf_builder.h"

using render::parsePreset;
using render::PresetFile;
using render::PresetKind;
using render::PresetProgram;
using render::serializePreset;
using render_test::Bytes;

namespace {

constexpr int32_t kId = 0x7176727A;  // 'qvrz'

// Reads the four bytes at an offset without a bounds check, so the tests assert the size of an
// image before they look into it.
uint32_t big32(const Bytes& b, size_t at) { return render::readBigEndian32(b.data() + at); }

// Copies the bits out with memcpy, since reading a float through an integer pointer is undefined
// in C++.
uint32_t floatBits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Writes the highest byte first, with shifts of 24, 16, 8 and 0, so 0x41424344 is stored as 41 42
// 43 44. The .at call throws if a test names an offset outside the image.
void setBig32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Leaves opaque at its default, which means a chunk; the layout test depends on that when it
// expects the chunk kind at offset 8.
PresetFile programChunk() {
  PresetFile p;
  p.kind = PresetKind::program;
  p.pluginId = kId;
  p.pluginVersion = 7;
  p.numParams = 6;
  p.programs = {{"Horn", {}}};
  // The 0 and the 0xFF would expose code that treats the chunk as text or as signed characters.
  p.chunk = {1, 2, 3, 0, 0xFF};
  return p;
}

PresetFile programValues() {
  PresetFile p;
  p.kind = PresetKind::program;
  p.opaque = false;
  p.pluginId = kId;
  p.pluginVersion = 1;
  // 0 and 1 are the ends of the allowed range and must both be accepted.
  p.programs = {{"Soft", {0.0f, 0.25f, 1.0f}}};
  return p;
}

PresetFile bankChunk() {
  PresetFile p;
  p.kind = PresetKind::bank;
  // Needed for currentProgram to survive the round trip, because version 2 is the bank layout that
  // stores it.
  p.version = 2;
  p.pluginId = kId;
  p.pluginVersion = 1;
  p.numPrograms = 20;
  p.currentProgram = 9;
  p.chunk = Bytes(6560, 0x5A);
  return p;
}

PresetFile bankValues() {
  PresetFile p;
  p.kind = PresetKind::bank;
  p.opaque = false;
  p.pluginId = kId;
  // The middle program has an empty name, which must read back as empty and not disturb the
  // programs on either side.
  p.programs = {{"One", {0.5f, 0.75f}}, {"", {1.0f, 0.0f}}, {"Three", {0.125f, 0.5f}}};
  return p;
}

bool parse(const Bytes& bytes, PresetFile& preset, std::string& error) {
  return parsePreset(bytes.data(), bytes.size(), preset, error);
}

}  // namespace

TEST(PresetFile, ProgramChunkHasTheDocumentedLayout) {
  const Bytes b = serializePreset(programChunk());
  // 56 bytes of header, 4 for the chunk's size and 5 of chunk. The size stored at offset 4 is 65 -
  // 8 = 57, because it leaves out the first two fields.
  ASSERT_EQ(b.size(), 60u + 5);
  const struct {
    size_t offset;
    uint32_t value;
  } fields[] = {{0, 0x43636E4B}, {4, 65 - 8}, {8, 0x46504368},  {12, 1}, {16, kId},
                {20, 7},         {24, 6},     {28, 0x486F726E}, {32, 0}, {56, 5}};
  for (const auto& f : fields) EXPECT_EQ(big32(b, f.offset), f.value) << "offset " << f.offset;
  EXPECT_EQ(Bytes(b.begin() + 60, b.end()), (Bytes{1, 2, 3, 0, 0xFF}));
  EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 56), Bytes(24, 0));  // the name's padding
}

TEST(PresetFile, BanksHaveTheDocumentedLayout) {
  const Bytes chunk = serializePreset(bankChunk());
  // 156 bytes of header and 4 for the chunk's size come before the chunk.
  ASSERT_EQ(chunk.size(), 160u + 6560);
  EXPECT_EQ(big32(chunk, 4), 160u + 6560 - 8);
  EXPECT_EQ(big32(chunk, 8), 0x46424368u);  // FBCh
  EXPECT_EQ(big32(chunk, 12), 2u);
  EXPECT_EQ(big32(chunk, 24), 20u);
  EXPECT_EQ(big32(chunk, 28), 9u);  // version 2: the current program
  EXPECT_EQ(Bytes(chunk.begin() + 32, chunk.begin() + 156), Bytes(124, 0));
  EXPECT_EQ(big32(chunk, 156), 6560u);

  const Bytes values = serializePreset(bankValues());
  // A program of two values takes 56 + 8 = 64 bytes, so three of them after the 156-byte header
  // make 348.
  const size_t record = 56 + 2 * 4;
  ASSERT_EQ(values.size(), 156 + 3 * record);
  EXPECT_EQ(big32(values, 8), 0x4678426Bu);  // FxBk
  EXPECT_EQ(big32(values, 12), 1u);
  EXPECT_EQ(big32(values, 24), 3u);
  // Four bytes more than the zero run checked in the chunk bank: a version 1 bank leaves the place
  // of the current program zero as well.
  EXPECT_EQ(Bytes(values.begin() + 28, values.begin() + 156), Bytes(128, 0));
  // Each program is a whole program file image of its own.
  const size_t second = 156 + record;
  // The second program starts at 156 + 64 = 220, with its own magic, size, kind and value count.
  // Its values, 1 and 0, are at 276 and 280.
  EXPECT_EQ(big32(values, second), 0x43636E4Bu);
  EXPECT_EQ(big32(values, second + 4), record - 8);
  EXPECT_EQ(big32(values, second + 8), 0x4678436Bu);  // FxCk
  EXPECT_EQ(big32(values, second + 24), 2u);
  EXPECT_EQ(big32(values, second + 56), floatBits(1.0f));
  EXPECT_EQ(big32(values, second + 60), floatBits(0.0f));
}

TEST(PresetFile, EveryKindReadsBackAsWritten) {
  for (const PresetFile& original : {programChunk(), programValues(), bankChunk(), bankValues()}) {
    PresetFile back;
    std::string error;
    ASSERT_TRUE(parse(serializePreset(original), back, error)) << error;
    // Compares the whole structs, so a field that is written but not read back, or the reverse,
    // fails for the kinds that use it.
    EXPECT_TRUE(back == original);
  }
}

TEST(PresetFile, LongNamesAreCutAndBytesAfterTheDeclaredSizeIgnored) {
  PresetFile p = programChunk();
  p.programs[0].name = std::string(40, 'n');
  Bytes b = serializePreset(p);
  b.push_back(0xEE);  // a writer's padding past byteSize
  PresetFile back;
  std::string error;
  ASSERT_TRUE(parse(b, back, error)) << error;
  // The name field has 28 bytes and the writer keeps the last one for a zero, so 40 letters become
  // 27.
  EXPECT_EQ(back.programs[0].name, std::string(27, 'n'));
  EXPECT_EQ(back.chunk, p.chunk);
  // A name that fills all 28 bytes without a terminator is read whole.
  std::memset(b.data() + 28, 'x', 28);
  ASSERT_TRUE(parse(b, back, error)) << error;
  EXPECT_EQ(back.programs[0].name, std::string(28, 'x'));
}

TEST(PresetFile, RefusesFilesThatLieAboutTheirSizesOrContent) {
  const Bytes chunk = serializePreset(programChunk());
  const Bytes values = serializePreset(programValues());
  const Bytes bank = serializePreset(bankChunk());
  const Bytes valueBank = serializePreset(bankValues());
  // Works on a copy, so each case changes one 32-bit field of an otherwise good image.
  auto with = [](Bytes b, size_t at, uint32_t v) {
    setBig32(b, at, v);
    return b;
  };
  // Leaves the size field alone, so the image still claims its old length.
  auto cut = [](const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<long>(n));
  };
  // An image whose declared size (and so its end) is `n` bytes.
  auto declared = [&](const Bytes& b, size_t n) {
    // Makes the size field agree with the new length, 50 - 8 = 42 for the 50-byte case. Without
    // that, "cut short" would be reported before the check the case is meant for.
    return with(cut(b, n), 4, static_cast<uint32_t>(n - 8));
  };
  // The length of one program in valueBank, used to reach fields in the later ones. The id of
  // program 1 is at 156 + 64 + 16 = 236, and the size of program 2 at 156 + 128 + 4 = 288.
  const size_t record = 56 + 8;
  // The large values are negative when read as signed: 0xFFFFFFFF is -1, which the messages must
  // show as such. Others miss by one, such as a chunk of 6 bytes where 5 remain. In a program the
  // values begin at 56, so offset 60 is parameter 1 and 64 is parameter 2.
  const struct {
    const char* what;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "does not begin with 'CcnK'"},
      {"a MIDI file", {'M', 'T', 'h', 'd', 0, 0, 0, 6}, "does not begin with 'CcnK'"},
      {"cut after the magic", cut(chunk, 6), "does not begin with 'CcnK'"},
      {"cut short", cut(chunk, chunk.size() - 1), "cut short"},
      {"negative size", with(chunk, 4, 0x80000000u), "cut short"},
      {"size too small for the header", declared(chunk, 20),
       "less than the 28 bytes of its header"},
      {"unknown kind", with(chunk, 8, 0x46784678u), "not a program or bank of a known kind"},
      {"program version 2", with(chunk, 12, 2), "program file version 2"},
      {"bank version 3", with(bank, 12, 3), "bank file version 3"},
      {"program header cut", declared(chunk, 50), "less than the 56 bytes of its header"},
      {"bank header cut", declared(bank, 150), "less than the 156 bytes of its header"},
      {"no room for the chunk size", declared(chunk, 58), "no room for the chunk's size"},
      {"chunk past the end", with(chunk, 56, 6), "chunk of 6 bytes does not fit in the 5 bytes"},
      {"negative chunk", with(chunk, 56, 0xFFFFFFFFu), "chunk of -1 bytes"},
      {"bank chunk past the end", with(bank, 156, 6561), "chunk of 6561 bytes"},
      {"more values than room", with(values, 24, 4), "gives 4 parameter values and has room for 3"},
      {"negative value count", with(values, 24, 0xFFFFFFFFu), "gives -1 parameter values"},
      {"value above 1", with(values, 60, floatBits(1.5f)), "parameter 1 is 1.5"},
      {"negative value", with(values, 56, floatBits(-0.25f)), "parameter 0 is -0.25"},
      {"not-a-number value", with(values, 64, 0x7FC00000u), "parameter 2 is nan"},
      {"bank of more programs than it holds", with(valueBank, 24, 4),
       "program 3 of 4: the bank ends before it"},
      {"negative program count", with(valueBank, 24, 0xFFFFFFFFu), "program count of -1"},
      {"bank program of another kind", with(valueBank, 156 + 8, 0x46504368u),
       "program 0 of 3: it is not a program of parameter values"},
      {"bank program for another plug-in", with(valueBank, 156 + record + 16, 0x41424344u),
       "program 1 of 3: it is for the plug-in 'ABCD'"},
      {"bank program larger than the bank", with(valueBank, 156 + 2 * record + 4, 100),
       "program 2 of 3: cut short"},
      {"bad value in a bank program", with(valueBank, 156 + 56, floatBits(2.0f)),
       "program 0 of 3: parameter 0 is 2"},
  };
  for (const auto& c : cases) {
    // Begins with a filled preset, so the last check proves that a failed parse clears old content
    // and does not merely leave it unfilled.
    PresetFile p = programChunk();
    std::string error;
    EXPECT_FALSE(parse(c.bytes, p, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(p == PresetFile{}) << c.what << ": a refused file leaves nothing behind";
  }
}

TEST(PresetFile, KindByExtension) {
  // The near misses are a bare "fxp" with no dot, an extension that is not the last one, and
  // ".fxb" on a folder whose file has none.
  const struct {
    const char* path;
    int kind;  // 0 program, 1 bank, -1 none
  } cases[] = {{"a.fxp", 0},      {"dir/B.FXB", 1}, {"x.Fxp", 0},    {"fxp", -1},
               {"a.fxp.bak", -1}, {"a.fx", -1},     {"d.fxb/x", -1}, {"", -1}};
  for (const auto& c : cases) {
    const auto kind = render::presetKindForPath(c.path);
    // The result is empty when the path names neither kind, and that is mapped to -1 to fit the
    // table's plain numbers.
    EXPECT_EQ(kind ? static_cast<int>(*kind) : -1, c.kind) << c.path;
  }
}
