// The sound-design file beside the library: path, line formats, limits, and
// what triggers a load.
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "shell/sound_design.h"
#include "state_test_support.h"

namespace corvane::state_test {
namespace {

namespace fs = std::filesystem;

TEST(SoundDesignPath, ReplacesTheFileNameAfterTheLastSeparator) {
  struct Case {
    const char* module;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\Plugins\\Corvane.dll", "C:\\Plugins\\debug.txt"},
      {"/usr/lib/vst/Corvane.so", "/usr/lib/vst/debug.txt"},
      {"C:\\a/b\\Corvane.dll", "C:\\a/b\\debug.txt"},
      {"/a\\b/Corvane.so", "/a\\b/debug.txt"},
      {"/Corvane.so", "/debug.txt"},
      {"folder\\", "folder\\debug.txt"},
      {"Corvane.dll", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(soundDesignPath(c.module), c.expected) << c.module;
  EXPECT_EQ(soundDesignPath(nullptr), "");
  std::string longFolder(5000, 'd');
  EXPECT_EQ(soundDesignPath(("/" + longFolder + "/Corvane.so").c_str()),
            "/" + longFolder + "/debug.txt");
}

class SoundDesignTest : public StatePluginTest {
 protected:
  void SetUp() override {
    StatePluginTest::SetUp();
    static int counter = 0;
    std::random_device entropy;
    folder = fs::temp_directory_path() /
             ("corvane-sound-design-" + std::to_string(entropy()) + "-" + std::to_string(++counter));
    fs::create_directories(folder);
    savedModulePath = core().modulePath;
    useFolder(folder);
  }
  void TearDown() override {
    core().modulePath = savedModulePath;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    StatePluginTest::TearDown();
  }

  void useFolder(const fs::path& where) {
    modulePath = (where / "Corvane.so").string();
    designFile = where / "debug.txt";
    core().modulePath = modulePath.c_str();
  }
  void writeDesign(const std::string& text) {
    std::ofstream file(designFile, std::ios::binary);
    file << text;
  }
  void click(int32_t control = kTitleControlIndex, uint32_t message = kMessageLeftButtonUp) {
    quvVst::loadSoundDesignFile(&core(), control, message, &core());
  }
  ProgramRecord& current() { return *engine().currentProgram; }

  fs::path folder;
  fs::path designFile;
  std::string modulePath;
  const char* savedModulePath = nullptr;
};

TEST_F(SoundDesignTest, EveryLineFillsItsFields) {
  plugin->setProgram(2);
  writeDesign(
      "Brass, 50, 30,\n"
      "7, -8, 1234.5, 60, 40\n"
      "11, 12, 13,\n"
      "55.5, 9000,\n"
      "1, 2, 0.5, 1, 2, 3, 4, 5, 6, 7,\n"
      "2, -3, 0.25, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,\n"
      "3, 4, -1, 9, 8, 7, 6, 5, 4, 3,\n"
      "4, 30, 2, -1, -2, -3, -4, -5, -6, -7,\n"
      "60, 5, 1, 90, 80, 70, 0, 10, 20, 30, 40, 50,\n"
      "61, -5, 100, 100, 100, 100, 100, 1, 2, 3, 4, 5,\n"
      "62, 0, 0, 0, 0, 0, 0, 100000, 200000, 300000, 400000, 500000,\n");
  click();
  const ProgramRecord& p = current();
  EXPECT_EQ(p.windowAmount, 50);
  EXPECT_EQ(p.modDepth, 30);
  EXPECT_EQ(p.lfoRate, 7);
  EXPECT_EQ(p.lfoDepth, -8);
  EXPECT_EQ(p.bandFreq, 1234.5f);
  EXPECT_EQ(p.crossMix, 60);
  EXPECT_EQ(p.delayTime, 40);
  EXPECT_EQ(p.velTimeAmount, 11);
  EXPECT_EQ(p.attackScale, 12);
  EXPECT_EQ(p.sustainStretch, 13);
  EXPECT_EQ(p.hpfFreq, 55.5f);
  EXPECT_EQ(p.lpfFreq, 9000.0f);
  const WaveComponent* components[4] = {&p.carrierComponents[0], &p.carrierComponents[1],
                                        &p.carrierComponents[2], &p.modulatorComponent};
  const float expectedShapes[4][7] = {{1, 2, 3, 4, 5, 6, 7},
                                      {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f},
                                      {9, 8, 7, 6, 5, 4, 3},
                                      {-1, -2, -3, -4, -5, -6, -7}};
  const int expectedKinds[4][2] = {{1, 2}, {2, -3}, {3, 4}, {4, 30}};
  const float expectedLevels[4] = {0.5f, 0.25f, -1.0f, 2.0f};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(components[c]->kind, expectedKinds[c][0]);
    EXPECT_EQ(components[c]->repeats, expectedKinds[c][1]);
    EXPECT_EQ(components[c]->level, expectedLevels[c]);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(components[c]->shape[j], expectedShapes[c][j]);
  }
  const int expectedEnvelopes[3][12] = {
      {60, 5, 1, 90, 80, 70, 0, 10, 20, 30, 40, 50},
      {61, -5, 100, 100, 100, 100, 100, 1, 2, 3, 4, 5},
      {62, 0, 0, 0, 0, 0, 0, 100000, 200000, 300000, 400000, 500000}};
  for (int e = 0; e < 3; ++e) {
    SCOPED_TRACE(e);
    const EnvelopeParams& env = p.envelopes[e];
    EXPECT_EQ(env.keySplit, expectedEnvelopes[e][0]);
    EXPECT_EQ(env.keyScaling, expectedEnvelopes[e][1]);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(env.levels[j], expectedEnvelopes[e][2 + j]);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(env.times[j], expectedEnvelopes[e][7 + j]);
    EXPECT_EQ(env.releaseTime, expectedEnvelopes[e][11]);
  }
  // Only the current program is written.
  EXPECT_EQ(recordBytes(program(1)), recordBytes([] {
              ProgramRecord r = kFactoryPrograms[1];
              stampRecordHeader(r);
              return r;
            }()));
}

TEST_F(SoundDesignTest, FirstFieldIsSkippedUpToTheFirstComma) {
  struct Case {
    const char* line;
    int window;
    int mod;
  };
  const Case cases[] = {
      {"Word, 50, 30,\n", 50, 30},
      {"50, 30,\n", 30, -1},  // the 50 is the skipped text; modDepth keeps its value
      {"no comma at all 12345678901234567, 40,\n", 7, 40},  // scan from the 33rd character
      {"short, no comma\n", -1, -1},
      {"short no comma\n", -1, -1},  // ends before the 33rd character: nothing read
      {"\n", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    current().windowAmount = -1;
    current().modDepth = -1;
    writeDesign(c.line);
    click();
    EXPECT_EQ(current().windowAmount, c.window);
    EXPECT_EQ(current().modDepth, c.mod);
  }
}

TEST_F(SoundDesignTest, TwoLineFileChangesOnlyItsFieldsAndReapplies) {
  plugin->setProgram(4);
  plugin->setParameter(4, 1.0f);  // live high-pass at 1500 Hz until the next application
  ProgramRecord expected = current();
  expected.windowAmount = 20;
  expected.modDepth = 10;
  expected.lfoRate = 3;
  expected.lfoDepth = 4;
  expected.bandFreq = 800.0f;
  expected.crossMix = 5;
  expected.delayTime = 6;
  writeDesign("x, 20, 10,\n3, 4, 800, 5, 6\n");
  click();
  EXPECT_EQ(recordBytes(current()), recordBytes(expected));
  EXPECT_EQ(engine().highPass.frequency, expected.hpfFreq);
  EXPECT_EQ(core().currentProgramNumber, 4);
}

TEST_F(SoundDesignTest, EmptyFileStillReapplies) {
  plugin->setParameter(4, 1.0f);
  ProgramRecord before = current();
  writeDesign("");
  click();
  EXPECT_EQ(recordBytes(current()), recordBytes(before));
  EXPECT_EQ(engine().highPass.frequency, before.hpfFreq);
}

TEST_F(SoundDesignTest, ShortLinesKeepTheFieldsTheyDoNotSupply) {
  ProgramRecord expected = current();
  expected.lfoRate = 5;
  expected.velTimeAmount = 1;
  expected.attackScale = 2;
  expected.envelopes[0].keySplit = 9;
  expected.envelopes[0].keyScaling = 8;
  expected.envelopes[0].levels[0] = 7;
  writeDesign("skip,\n5,\n1, 2 ,3,\n\n\n\n\n\n9, 8, 7\n");
  click();
  EXPECT_EQ(recordBytes(current()), recordBytes(expected));
}

TEST_F(SoundDesignTest, IntegersWrapIntoBytesAndSaturateIntoWords) {
  writeDesign(
      "x, 1, 1,\n\n"
      "200, -129, 99999999999,\n\n\n\n\n\n"
      "300, 256, 1, 1, 1, 1, 1, 99999999999, -99999999999, 2147483647, -2147483648, 7,\n");
  click();
  EXPECT_EQ(current().velTimeAmount, -56);
  EXPECT_EQ(current().attackScale, 127);
  EXPECT_EQ(current().sustainStretch, -1);  // saturated to 0x7FFFFFFF, low byte 0xFF
  EXPECT_EQ(current().envelopes[0].keySplit, 44);
  EXPECT_EQ(current().envelopes[0].keyScaling, 0);
  EXPECT_EQ(current().envelopes[0].times[0], INT32_MAX);
  EXPECT_EQ(current().envelopes[0].times[1], INT32_MIN);
  EXPECT_EQ(current().envelopes[0].times[2], INT32_MAX);
  EXPECT_EQ(current().envelopes[0].times[3], INT32_MIN);
  EXPECT_EQ(current().envelopes[0].releaseTime, 7);
}

TEST_F(SoundDesignTest, OnlyElevenLinesAreRead) {
  ProgramRecord expected = current();
  expected.windowAmount = 1;
  expected.modDepth = 1;
  std::string eleven = "x, 1, 1,\n\n\n\n\n\n\n\n\n\n\n";
  writeDesign(eleven + "Line twelve, 99, 99,\n55, 55, 55,\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,\n");
  click();
  EXPECT_EQ(recordBytes(current()), recordBytes(expected));
}

TEST_F(SoundDesignTest, LineLongerThanOneReadCountsAsTwoLines) {
  std::string lineOne = "1, 2, 300, 4, 5";
  lineOne += std::string(259 - lineOne.size(), ' ');  // the first read ends here
  lineOne += "7, 8, 9,\n";                            // read as line 2
  writeDesign("x, 0, 0,\n" + lineOne + "500, 9000,\n");
  click();
  EXPECT_EQ(current().lfoRate, 1);
  EXPECT_EQ(current().delayTime, 5);
  EXPECT_EQ(current().velTimeAmount, 7);
  EXPECT_EQ(current().sustainStretch, 9);
  EXPECT_EQ(current().hpfFreq, 500.0f);
  EXPECT_EQ(current().lpfFreq, 9000.0f);
}

TEST_F(SoundDesignTest, OnlyTheTitleReleaseLoads) {
  writeDesign("x, 77, 77,\n");
  auto before = bank();
  struct Case {
    int32_t control;
    uint32_t message;
  };
  const Case cases[] = {
      {kTitleControlIndex, 0x0201},  // press
      {kTitleControlIndex, 0x0205},  // right-button release
      {kTitleControlIndex, 0x0233},  // file drop
      {0, kMessageLeftButtonUp},
      {5, kMessageLeftButtonUp},
      {-1, kMessageLeftButtonUp},
  };
  for (const Case& c : cases) click(c.control, c.message);
  EXPECT_EQ(bank(), before);
  click();
  EXPECT_EQ(current().windowAmount, 77);
}

TEST_F(SoundDesignTest, MissingFileChangesNothingAndReappliesNothing) {
  plugin->setParameter(4, 1.0f);
  float liveHighPass = engine().highPass.frequency;
  auto before = bank();
  click();
  EXPECT_EQ(bank(), before);
  EXPECT_EQ(engine().highPass.frequency, liveHighPass);

  core().modulePath = "Corvane.so";  // no folder to look in
  click();
  core().modulePath = nullptr;
  click();
  EXPECT_EQ(bank(), before);
}

TEST_F(SoundDesignTest, LibraryDeepInsideALongPath) {
  fs::path deep = folder;
  for (int level = 0; level < 8; ++level) deep /= std::string(60, static_cast<char>('a' + level));
  std::error_code error;
  fs::create_directories(deep, error);
  if (error) GTEST_SKIP() << "cannot create a long path here: " << error.message();
  useFolder(deep);
  ASSERT_GT(modulePath.size(), 480u);
  writeDesign("x, 66, 65,\n");
  if (!std::ifstream(designFile)) GTEST_SKIP() << "cannot open files on a long path here";
  click();
  EXPECT_EQ(current().windowAmount, 66);
  EXPECT_EQ(current().modDepth, 65);
}

TEST_F(SoundDesignTest, ArbitraryFileBytesLoadAndPlayWithoutFault) {
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    std::string bytes;
    std::uniform_int_distribution<int> length(0, 3000);
    int size = length(random);
    for (int i = 0; i < size; ++i) {
      // Mostly number-like text, so that fields really receive odd values.
      const char alphabet[] = "0123456789-+.,, eE\n\n\t\r\0xinfa";
      bytes.push_back(random() % 4 == 0 ? static_cast<char>(random())
                                        : alphabet[random() % (sizeof alphabet - 1)]);
    }
    writeDesign(bytes);
    click();
    renderWithNotes(2);
  }
}

}  // namespace
}  // namespace corvane::state_test
