// Values from outside that no well-behaved host or user sends: parameter
// indices and values out of every range, program numbers past the bank,
// chunks that are empty, null, short, mislabelled or full of garbage behind a
// good header, and a sound-design file full of nonsense. Each is refused,
// clamped or taken as it comes, and afterwards a host that behaves again gets
// a working instrument back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/program_record.h"
#include "engine/sample_rate_setup.h"
#include "plugin_harness.h"
#include "shell/quv_vst.h"

namespace corvane {
namespace {

using corvane_fuzz::FuzzHost;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr char kGuard = 0x5A;

std::vector<unsigned char> bankOf(FuzzHost& host) {
  void* data = nullptr;
  const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
  const auto* bytes = static_cast<const unsigned char*>(data);
  return {bytes, bytes + size};
}

void start(FuzzHost& host) {
  host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  host.dispatch(vst::effMainsChanged, 0, 1);
}

// Loudest sample of either output over `blocks` blocks of 1024; NaN once any
// sample is not finite.
float peakOver(FuzzHost& host, int blocks) {
  float peak = 0.0f;
  for (int b = 0; b < blocks; ++b) {
    host.render(1024);
    if (!host.lastRenderFinite(1024)) return kNaN;
    for (int i = 0; i < 1024; ++i)
      peak = std::max({peak, std::fabs(host.left[i]), std::fabs(host.right[i])});
  }
  return peak;
}

// Loudest sample of a note on program 0 (applied afresh), NaN if any sample is
// not finite.
float notePeak(FuzzHost& host, uint8_t note = 60) {
  host.dispatch(vst::effSetProgram, 0, 1);
  host.dispatch(vst::effSetProgram, 0, 0);
  host.sendMidi(0x90, note, 100);
  const float peak = peakOver(host, 8);
  if (std::isnan(peak)) return peak;  // only a sample that was not finite gives NaN
  host.sendMidi(0x80, note, 0);
  host.render(4096);
  return peak;
}

TEST(HostileValues, ParameterValuesAndIndicesOutOfRangeAreClampedOrIgnored) {
  FuzzHost host;
  start(host);
  const float values[] = {kNaN,  -kNaN,  kInf,   -kInf, -1.0f,     2.0f,
                          1e30f, -1e30f, 1e-42f, -0.0f, 1.0000001f};
  const int32_t indices[] = {std::numeric_limits<int32_t>::min(), -1, 0, 1, 2, 3, 4, 5, 6, 7,
                             std::numeric_limits<int32_t>::max()};
  for (float value : values) {
    for (int32_t index : indices) {
      host.effect->setParameter(host.effect, index, value);
      const float back = host.effect->getParameter(host.effect, index);
      EXPECT_TRUE(back >= 0.0f && back <= 1.0f)
          << "index " << index << " value " << value << " reads " << back;
      // The display text fits the host's 8 characters whatever was written.
      std::vector<char> text(vst::kVstMaxParamStrLen + 1 + 8, kGuard);
      host.dispatch(vst::effGetParamDisplay, index, 0, text.data());
      EXPECT_LE(std::strlen(text.data()), static_cast<size_t>(vst::kVstMaxParamStrLen));
      EXPECT_TRUE(std::all_of(text.begin() + vst::kVstMaxParamStrLen + 1, text.end(),
                              [](char c) { return c == kGuard; }))
          << "display text of index " << index << " ran past the host's buffer";
    }
  }
  // Out-of-range indices have no name or label, and nothing was broken.
  for (int32_t index : {-1, 6, std::numeric_limits<int32_t>::max()}) {
    char text[vst::kVstMaxParamStrLen + 1] = "x";
    host.dispatch(vst::effGetParamName, index, 0, text);
    EXPECT_STREQ(text, "");
    text[0] = 'x';
    host.dispatch(vst::effGetParamLabel, index, 0, text);
    EXPECT_STREQ(text, "");
  }
  for (int32_t i = 0; i < 6; ++i) host.effect->setParameter(host.effect, i, 0.5f);
  const float peak = notePeak(host);
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_GT(peak, 1e-3f);
}

TEST(HostileValues, ProgramNumbersPastTheBankChangeNothing) {
  FuzzHost host;
  start(host);
  host.dispatch(vst::effSetProgram, 0, 7);
  const intptr_t numbers[] = {-1,
                              20,
                              21,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<intptr_t>::min(),
                              intptr_t{1} << 40};
  for (intptr_t number : numbers) {
    host.dispatch(vst::effSetProgram, 0, number);
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 7) << number;
  }
  for (int32_t index : {-1, 20, std::numeric_limits<int32_t>::min()}) {
    char name[vst::kVstMaxProgNameLen + 1] = "x";
    EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, index, 0, name), 0) << index;
    EXPECT_STREQ(name, "");
  }
}

// Rates the engine cannot serve are refused and the previous one stays in
// force: after +inf a low-pass write designed its poles at z = 1 and the
// output grew for as long as it played, and a billion hertz took 316 MB and
// 1.4 s to set up. The ends of the range are served.
TEST(HostileValues, RatesTheEngineCannotServeAreRefused) {
  FuzzHost host;
  host.changeRate(48000.0f);
  const auto& plugin = *static_cast<const quvVst*>(host.object());
  const float refused[] = {kNaN,      kInf,
                           -kInf,     0.0f,
                           -48000.0f, 1.0f,
                           99.0f,     6300.0f,
                           7999.5f,   std::nextafter(384000.0f, kInf),
                           1e9f,      std::numeric_limits<float>::max()};
  for (float rate : refused) {
    host.changeRate(rate);
    EXPECT_EQ(plugin.core.sampleRate, 48000.0f) << rate;
    EXPECT_EQ(plugin.core.engine->sampleRate, 48000.0f) << rate;
    EXPECT_EQ(plugin.core.engine->tableLength, 480) << rate;
    EXPECT_EQ(plugin.getSampleRate(), 48000.0f) << rate;
    host.effect->setParameter(host.effect, 5, 1.0f);  // designed at the rate in force
    char text[vst::kVstMaxParamStrLen + 1] = {};
    host.dispatch(vst::effGetParamDisplay, 5, 0, text);
    EXPECT_STREQ(text, "20000") << rate;
  }
  const float peak = notePeak(host);
  EXPECT_TRUE(std::isfinite(peak));
  EXPECT_GT(peak, 1e-3f);
  EXPECT_LT(peak, 4.0f);
  for (float rate : {kLowestSampleRate, kHighestSampleRate}) {
    host.changeRate(rate);
    EXPECT_EQ(plugin.core.sampleRate, rate);
    EXPECT_EQ(plugin.core.engine->tableLength, static_cast<int32_t>(rate / 100.0f));
    const float served = notePeak(host);
    EXPECT_TRUE(std::isfinite(served)) << rate;
    EXPECT_GT(served, 1e-3f) << rate;
  }
}

TEST(HostileValues, MalformedChunksAreRefusedAndLeaveTheBankAlone) {
  FuzzHost host;
  start(host);
  const std::vector<unsigned char> before = bankOf(host);
  std::vector<unsigned char> copy = before;
  const auto size = static_cast<intptr_t>(copy.size());

  struct Refusal {
    const char* what;
    void* data;
    intptr_t byteSize;
  };
  std::vector<unsigned char> wrongCheck = before;
  wrongCheck[40] ^= 1;
  std::vector<unsigned char> wrongMagic = before;
  wrongMagic[9] = 'X';  // the sixth character of "quv417"
  const Refusal refusals[] = {
      {"no data", nullptr, size},
      {"zero bytes", copy.data(), 0},
      {"negative size", copy.data(), -size},
      {"shorter than a header", copy.data(), 43},
      {"wrong size check", wrongCheck.data(), size},
      {"wrong magic", wrongMagic.data(), size},
  };
  for (const Refusal& r : refusals) {
    for (int isPreset : {0, 1}) {
      EXPECT_EQ(host.dispatch(vst::effSetChunk, isPreset, r.byteSize, r.data), 0) << r.what;
      EXPECT_EQ(bankOf(host), before) << r.what;
    }
  }
}

// Settings no parameter value reaches (from a chunk, the sound-design file or
// the empty programs' 100 Hz low-pass): the host reads the nearest end of
// 0..1, as hosts expect, and the display text still shows the setting. They
// read -0.1056 for program 19's low-pass and up to 2.0 before.
TEST(HostileValues, ReadBacksOfSettingsPastTheirRangeStayWithinZeroToOne) {
  struct Case {
    const char* what;
    size_t offset;  // in the record; 0 leaves program 19 as it is
    float floatValue;
    int8_t byteValue;
    int32_t index;
    float expected;
    const char* text;
  };
  const Case cases[] = {
      {"empty program's low-pass", 0, 0.0f, 0, 5, 0.0f, "100"},
      {"window above 100", offsetof(ProgramRecord, windowAmount), 0.0f, 127, 0, 1.0f, "127"},
      {"modulation below 0", offsetof(ProgramRecord, modDepth), 0.0f, -128, 1, 0.0f, "-128"},
      {"attack below -80", offsetof(ProgramRecord, attackScale), 0.0f, -128, 2, 0.0f, "-128"},
      {"high-pass above 1500 Hz", offsetof(ProgramRecord, hpfFreq), 3000.0f, 0, 4, 1.0f, "3000"},
      {"low-pass at twice its top", offsetof(ProgramRecord, lpfFreq), 38000.0f, 0, 5, 1.0f,
       "38000"},
  };
  for (const Case& c : cases) {
    FuzzHost host;
    host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 96000.0f);
    host.dispatch(vst::effSetProgram, 0, 19);
    if (c.offset != 0) {
      void* data = nullptr;
      ASSERT_EQ(host.dispatch(vst::effGetChunk, 1, 0, &data), kProgramChunkBytes);
      std::vector<unsigned char> record(static_cast<unsigned char*>(data),
                                        static_cast<unsigned char*>(data) + kRecordSize);
      if (c.byteValue != 0) {
        std::memcpy(record.data() + c.offset, &c.byteValue, 1);
      } else {
        std::memcpy(record.data() + c.offset, &c.floatValue, sizeof c.floatValue);
      }
      ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, kRecordSize, record.data()), kRecordSize);
      host.dispatch(vst::effSetProgram, 0, 0);
      host.dispatch(vst::effSetProgram, 0, 19);
    }
    // Both orders of the read-back pair, which share the one-entry cache.
    EXPECT_EQ(host.effect->getParameter(host.effect, c.index), c.expected) << c.what;
    char text[vst::kVstMaxParamStrLen + 1] = {};
    host.dispatch(vst::effGetParamDisplay, c.index, 0, text);
    EXPECT_STREQ(text, c.text) << c.what;
    host.dispatch(vst::effGetParamDisplay, c.index, 0, text);
    EXPECT_EQ(host.effect->getParameter(host.effect, c.index), c.expected) << c.what;
  }
}

// A program whose every byte behind the header is a NaN pattern, or whose
// integers are all at their extremes.
std::vector<unsigned char> garbageBank(FuzzHost& host, unsigned char fill) {
  std::vector<unsigned char> bank = bankOf(host);
  for (int p = 0; p < kNumPrograms; ++p) {
    const size_t at = static_cast<size_t>(p) * kRecordSize;
    std::fill(bank.begin() + static_cast<long>(at + offsetof(ProgramRecord, name)),
              bank.begin() + static_cast<long>(at + kRecordSize), fill);
  }
  return bank;
}

class GarbageProgram : public ::testing::TestWithParam<unsigned char> {};

// Garbage may sound like garbage, but once a host restores good state and
// selects a program again, nothing of it may linger in filters or delays.
TEST_P(GarbageProgram, ChunkIsPlayedThenGoodStateRecoversTheSound) {
  FuzzHost host;
  start(host);
  const std::vector<unsigned char> factory = bankOf(host);
  std::vector<unsigned char> garbage = garbageBank(host, GetParam());
  ASSERT_EQ(
      host.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(garbage.size()), garbage.data()),
      static_cast<intptr_t>(garbage.size()));
  for (uint8_t note : {0, 60, 127}) host.sendMidi(0x90, note, 127);
  for (int b = 0; b < 4; ++b) host.render(1024);
  host.dispatch(vst::effSetProgram, 0, 3);  // applies a garbage record
  for (int b = 0; b < 4; ++b) host.render(1024);
  for (uint8_t note : {0, 60, 127}) host.sendMidi(0x80, note, 0);

  std::vector<unsigned char> restore = factory;
  ASSERT_EQ(
      host.dispatch(vst::effSetChunk, 0, static_cast<intptr_t>(restore.size()), restore.data()),
      static_cast<intptr_t>(restore.size()));
  host.sendMidi(0xB0, 123, 0);
  for (int b = 0; b < 40; ++b) host.render(1024);  // let garbage voices end
  const float peak = notePeak(host);
  EXPECT_TRUE(std::isfinite(peak)) << "garbage lingers after the factory bank is back";
  EXPECT_GT(peak, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Fills, GarbageProgram, ::testing::Values(0xFF, 0x7F, 0x80));

// Filter frequencies a chunk or the sound-design file may carry: above the
// Nyquist frequency (a typo such as 30000 for a high-pass), absurd, or not a
// number. Whatever they do to the program that holds them, selecting another
// program must give a working instrument again: a filter that went unstable
// must not keep a non-finite state for the rest of the session.
struct FilterField {
  const char* name;
  size_t offset;
  float value;
};

void PrintTo(const FilterField& field, std::ostream* out) {
  *out << field.name << " = " << field.value;
}

class DamagedFilterSetting : public ::testing::TestWithParam<FilterField> {};

TEST_P(DamagedFilterSetting, LeavesNoLastingDamage) {
  const FilterField& field = GetParam();
  FuzzHost host;
  start(host);
  host.dispatch(vst::effSetProgram, 0, 2);
  void* data = nullptr;
  ASSERT_EQ(host.dispatch(vst::effGetChunk, 1, 0, &data), kProgramChunkBytes);
  std::vector<unsigned char> record(static_cast<unsigned char*>(data),
                                    static_cast<unsigned char*>(data) + kRecordSize);
  std::memcpy(record.data() + field.offset, &field.value, sizeof field.value);
  ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, kRecordSize, record.data()), kRecordSize);
  host.dispatch(vst::effSetProgram, 0, 5);
  host.dispatch(vst::effSetProgram, 0, 2);  // program 2 with the damaged setting applied
  host.sendMidi(0x90, 60, 100);
  for (int b = 0; b < 20; ++b) host.render(1024);
  host.sendMidi(0x80, 60, 0);
  for (int b = 0; b < 20; ++b) host.render(1024);

  const float peak = notePeak(host, 64);  // selects program 1, then 0
  EXPECT_TRUE(std::isfinite(peak))
      << field.name << " = " << field.value << " lingers after a program change";
  EXPECT_GT(peak, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedFilterSetting,
    ::testing::Values(FilterField{"hpfAboveNyquist", offsetof(ProgramRecord, hpfFreq), 30000.0f},
                      FilterField{"hpfHuge", offsetof(ProgramRecord, hpfFreq), 1e9f},
                      FilterField{"hpfLargestFloat", offsetof(ProgramRecord, hpfFreq), 3.4e38f},
                      FilterField{"hpfNaN", offsetof(ProgramRecord, hpfFreq), kNaN},
                      FilterField{"lpfHuge", offsetof(ProgramRecord, lpfFreq), 1e9f},
                      FilterField{"bandAboveNyquist", offsetof(ProgramRecord, bandFreq), 30000.0f},
                      FilterField{"bandLargestFloat", offsetof(ProgramRecord, bandFreq), 3.4e38f},
                      FilterField{"bandNegative", offsetof(ProgramRecord, bandFreq), -1000.0f}),
    [](const ::testing::TestParamInfo<FilterField>& info) { return info.param.name; });

// The empty programs put the band filter at its 0.5 Hz floor, which single
// precision cannot hold stably at these rates: a note's tail selected into
// program 19 grew into NaN at 192 kHz, and at 22.05 kHz left a state that
// burst out near 1e10 when program 0 played again (108 at 44.1 kHz).
class EmptyProgramAtRate : public ::testing::TestWithParam<float> {};

TEST_P(EmptyProgramAtRate, KeepsTheBandFilterStableAndLeavesNoBurst) {
  const float rate = GetParam();
  const int quarterSecond = static_cast<int>(rate / 4096.0f) + 1;
  FuzzHost fresh;
  fresh.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  fresh.dispatch(vst::effMainsChanged, 0, 1);
  fresh.sendMidi(0x90, 64, 100);
  const float normal = peakOver(fresh, 2 * quarterSecond);

  FuzzHost host;
  host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  host.dispatch(vst::effMainsChanged, 0, 1);
  host.sendMidi(0x90, 60, 100);
  peakOver(host, quarterSecond);
  host.dispatch(vst::effSetProgram, 0, 19);
  const float empty = peakOver(host, 16 * quarterSecond);
  EXPECT_TRUE(std::isfinite(empty)) << "program 19 at " << rate << " Hz";
  EXPECT_LT(empty, 1.0f);
  host.sendMidi(0x80, 60, 0);
  host.dispatch(vst::effSetProgram, 0, 0);
  host.sendMidi(0x90, 64, 100);
  const float back = peakOver(host, 2 * quarterSecond);
  EXPECT_TRUE(std::isfinite(back));
  EXPECT_LT(back, 2.0f * normal) << "program 0 after program 19 at " << rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Rates, EmptyProgramAtRate,
                         ::testing::Values(22050.0f, 44100.0f, 192000.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return std::to_string(static_cast<int>(info.param));
                         });

// The sound-design file beside a stand-in library path in a folder of its own,
// loaded into the current program the way the editor's title does it.
class SoundDesignFolder {
 public:
  explicit SoundDesignFolder(const char* name)
      : dir_(std::filesystem::temp_directory_path() /
             (std::string(name) + "-" + std::to_string(::getpid()))),
        modulePath_((dir_ / "Corvane.so").string()) {
    std::filesystem::create_directories(dir_);
  }
  ~SoundDesignFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SoundDesignFolder(const SoundDesignFolder&) = delete;
  SoundDesignFolder& operator=(const SoundDesignFolder&) = delete;

  void load(FuzzHost& host, const char* text) const {
    std::FILE* file = std::fopen((dir_ / "debug.txt").string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
    auto& plugin = *static_cast<quvVst*>(host.object());
    plugin.core.modulePath = modulePath_.c_str();
    plugin.core.controlCallback(&plugin.core, kTitleControlIndex, kMessageLeftButtonUp,
                                &plugin.core);
  }

 private:
  std::filesystem::path dir_;
  std::string modulePath_;
};

int soundingVoices(FuzzHost& host) {
  const auto& plugin = *static_cast<const quvVst*>(host.object());
  int count = 0;
  for (const Voice& voice : plugin.core.engine->voices) count += voice.state != kVoiceIdle ? 1 : 0;
  return count;
}

TEST(HostileValues, NonsenseSoundDesignFileThenAProgramChangeRecoversTheSound) {
  SoundDesignFolder folder("corvane-hostile");
  FuzzHost host;
  start(host);
  folder.load(host,
              "x, 99999999999, -99999999999,\n"
              "127, -128, nan, 300, -300\n"
              "200, 300, -129,\n"
              "inf, -inf,\n"
              "5, 127, 1e38, -1e38, nan, inf, -inf, 1e-45, 3, 3,\n"
              "1, 127, nan, nan, nan, nan, nan, nan, nan, nan,\n"
              "9, -128, 1, 1, 1, 1, 1, 1, 1, 1,\n"
              "1, 127, inf, 1e30, 0.99, 0, 0, 0, 0, 0,\n"
              "127, -128, 127, 127, 127, 127, 127, 2147483647, -1, 0, 2147483647, -2147483648,\n"
              "0, 127, 0, 0, 0, 0, 0, -5, -5, -5, -5, -5,\n"
              "-1, -1, -1, -1, -1, -1, -1, -2147483648, -1, -1, -1, -1,\n");
  for (uint8_t note : {0, 60, 127}) host.sendMidi(0x90, note, 127);
  for (int b = 0; b < 8; ++b) host.render(1024);
  host.sendMidi(0xB0, 123, 0);

  // The loaded record stays in program 0; another program must sound right.
  host.dispatch(vst::effSetProgram, 0, 4);
  for (int b = 0; b < 40; ++b) host.render(1024);
  host.sendMidi(0x90, 60, 100);
  float peak = 0.0f;
  bool finite = true;
  for (int b = 0; b < 8; ++b) {
    host.render(1024);
    finite = finite && host.lastRenderFinite(1024);
    for (int i = 0; i < 1024; ++i) peak = std::max(peak, std::fabs(host.left[i]));
  }
  EXPECT_TRUE(finite) << "the nonsense program lingers after a program change";
  EXPECT_GT(peak, 1e-3f);
}

// Every value in range, yet with key split 57 and key scaling -100 note 64's
// key factor is exactly 0 (1 - 7 x 10/70): its envelope clock stands still.
// Its release must still end, or eight strikes take every voice for good.
TEST(HostileValues, ANoteWhoseKeyStopsTheEnvelopeClockStillEnds) {
  SoundDesignFolder folder("corvane-stopped-clock");
  FuzzHost host;
  start(host);
  folder.load(host,
              "Stopped clock, 70, 26,\n"
              "-96, 7, 700.0, 110, 110\n"
              "90, 15, 20,\n"
              "60.0, 11000.0,\n"
              "1, 1, 0.6, 1, 0.12, 1, 0, 0, 0, 0,\n"
              "1, 1, 0.25, 3, 0.35, 0, 0, 0, 0, 0,\n"
              "3, 1, 0.9, 1, 1.7, 1, 4, 3.5, 1, 1,\n"
              "1, 1, 1, 11, 0.3, 0, 0, 0, 0, 0,\n"
              "57, -100, 1, 100, 60, 80, 0, 35, 40, 450, 300, 80,\n"
              "57, -100, 80, 100, 99, 100, 95, 18, 12, 25, 10000, 70,\n"
              "57, -100, 12, 100, 14, 18, 10, 140, 15, 220, 60, 90,\n");
  host.sendMidi(0x90, 64, 100);
  host.render(1024);
  host.sendMidi(0x80, 64, 0);
  host.render(1024);
  EXPECT_EQ(soundingVoices(host), 0) << "note 64 outlived its note-off";

  for (int strike = 0; strike < 8; ++strike) {
    host.sendMidi(0x90, 64, 100);
    host.render(256);
    host.sendMidi(0x80, 64, 0);
    host.render(256);
  }
  EXPECT_EQ(soundingVoices(host), 0) << "eight strikes jammed the voices";
  host.sendMidi(0x90, 60, 100);
  host.render(256);
  EXPECT_EQ(soundingVoices(host), 1);
}

}  // namespace
}  // namespace corvane
