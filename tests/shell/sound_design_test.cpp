// The sound-design file beside the library: path, line formats, limits, and
// what triggers a load.
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "core/sound_design.h"
#include "core/sound_design_text.h"
#include "engine/engine.h"
#include "engine/parameters.h"
#include "state_test_support.h"

namespace corvane::state_test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// std::filesystem cannot remove what lies past 260 characters on Windows, and
// the long-path test below makes such a folder; the system's own calls can,
// given the path in full behind \\?\.
void removeLongTree(const std::wstring& path) {
  // Depth-first removal: RemoveDirectoryW takes only an empty folder, so the entries go first and
  // the folder itself last.
  WIN32_FIND_DATAW entry;
  const HANDLE found = FindFirstFileW((path + L"\\*").c_str(), &entry);
  // A folder that cannot be listed skips the loop but still gets the RemoveDirectoryW attempt at
  // the end.
  if (found != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // Every listing includes the folder itself and its parent; following "." would recurse
      // without end and ".." would climb out of the tree.
      if (name == L"." || name == L"..") continue;
      const std::wstring inner = path + L"\\" + name;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        removeLongTree(inner);
      } else {
        DeleteFileW(inner.c_str());
      }
    } while (FindNextFileW(found, &entry));
    // The search handle keeps the folder in use, so it has to be closed before the folder can be
    // removed.
    FindClose(found);
  }
  RemoveDirectoryW(path.c_str());
}
#endif

// Removes the folder with all it holds.
void removeFolder(const fs::path& where) {
#ifdef _WIN32
  // Behind this prefix Windows does no path clean-up of its own, so the path must already be
  // absolute and use backslashes throughout.
  removeLongTree(L"\\\\?\\" + fs::absolute(where).make_preferred().wstring());
#endif
  // The error_code overload reports failure without throwing, so a leftover file cannot fail a
  // test during teardown. On Windows the folder is normally gone by now, which remove_all does not
  // treat as an error.
  std::error_code ignored;
  fs::remove_all(where, ignored);
}

TEST(SoundDesignPath, ReplacesTheFileNameAfterTheLastSeparator) {
  struct Case {
    const char* module;
    const char* expected;
  };
  // Both kinds of separator count on every platform, and the later one wins even when they are
  // mixed. A path ending in a separator gets the file name appended; one with no separator gives
  // an empty string, not a name in the working directory.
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
  // A folder name of 5000 characters must come back whole, so the result cannot depend on a
  // fixed-size path buffer.
  std::string longFolder(5000, 'd');
  EXPECT_EQ(soundDesignPath(("/" + longFolder + "/Corvane.so").c_str()),
            "/" + longFolder + "/debug.txt");
}

// Points the core's module path into a fresh temporary folder, so that the loader looks for
// debug.txt there. A test writes the file with writeDesign, triggers the load with click and
// checks the record through current.
class SoundDesignTest : public StatePluginTest {
 protected:
  void SetUp() override {
    StatePluginTest::SetUp();
    // The counter separates fixtures within one process, and the random number separates processes
    // that share the temporary folder.
    static int counter = 0;
    std::random_device entropy;
    folder = fs::temp_directory_path() / ("corvane-sound-design-" + std::to_string(entropy()) +
                                          "-" + std::to_string(++counter));
    fs::create_directories(folder);
    // Saved before useFolder overwrites it, so that TearDown can put it back.
    savedModulePath = core().modulePath;
    useFolder(folder);
  }
  void TearDown() override {
    // The core holds a bare pointer into this fixture's string, so the old pointer goes back
    // before the base class tears down and the string dies.
    core().modulePath = savedModulePath;
    removeFolder(folder);
    StatePluginTest::TearDown();
  }

  // The library file is not created: only its path matters, as the loader swaps the file name for
  // debug.txt. The core's pointer is taken after the string is assigned, because assigning can
  // move the characters.
  void useFolder(const fs::path& where) {
    modulePath = (where / "Corvane.so").string();
    designFile = where / "debug.txt";
    core().modulePath = modulePath.c_str();
  }
  // Binary mode keeps each \n a single byte on Windows too, which the tests that count characters
  // per line rely on. Opening truncates any earlier design, and the stream closes on return, so
  // the text is on disk before click.
  void writeDesign(const std::string& text) {
    std::ofstream file(designFile, std::ios::binary);
    file << text;
  }
  // Calls the editor's handler directly, without a window. The defaults are the one combination
  // that loads: the title control and a left-button release.
  void click(int32_t control = kTitleControlIndex, uint32_t message = kMessageLeftButtonUp) {
    quvVst::loadSoundDesignFile(&core(), control, message, &core());
  }
  // Looks the record up through the engine at each call, so it follows setProgram. A reference
  // kept from before a program change still means the old record.
  ProgramRecord& current() { return *engine().currentProgram; }

  fs::path folder;
  fs::path designFile;
  std::string modulePath;
  const char* savedModulePath = nullptr;
};

TEST_F(SoundDesignTest, EveryLineFillsItsFields) {
  plugin->setProgram(2);
  // Eleven lines: four of general fields, four wave components (three carriers, then the
  // modulator) and three envelopes. Nearly every value differs from its neighbours, so a swapped
  // pair of fields shows up.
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
  // Columns 4 to 10 of each component line; the first three are kind, repeats and level, checked
  // separately below.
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
  // Each row is in file order: key split, key scaling, five levels from index 2, four times from
  // index 7 and the release at index 11.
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
              // The factory table's record needs its header stamped before its bytes can equal
              // those of the engine's copy.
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
  // The skip takes at most 32 characters. In the third case "no comma at all " is 16 of them and
  // the first 16 digits are the rest, so the number read is the last digit, 7, and 40 follows it.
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
    // Every case loads into the same program, so both fields are reset each time; a -1 afterwards
    // means that the line did not supply the field.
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
  // Comparing whole records also shows that no field the file leaves out was touched.
  EXPECT_EQ(recordBytes(current()), recordBytes(expected));
  // The file says nothing about the high-pass, so its return from 1500 Hz to the record's value
  // shows that the load applied the whole program again.
  EXPECT_EQ(engine().highPass.frequency, expected.hpfFreq);
  EXPECT_EQ(core().currentProgramNumber, 4);
}

TEST_F(SoundDesignTest, ReadBackAfterALoadGivesTheLoadedValue) {
  // A host reads a value (one following query is served from the read), the
  // title click loads a different Window, and the host reads again on the
  // display update: it must see the loaded value, not the one from before.
  current().windowAmount = 10;
  // This read is what sets up the served query; without it the last check could not catch a stale
  // value.
  const float before = plugin->getParameter(0);
  writeDesign("x, 90\n");
  click();
  char text[kHostTextSize];
  // Reads the core directly, past the plug-in's own getParameter. The assertion after it makes
  // sure the load really moved the value, or the final comparison would pass for a stale one too.
  const float loaded = readParameter(core(), 0, text);
  ASSERT_NE(loaded, before);
  EXPECT_EQ(plugin->getParameter(0), loaded);
}

TEST_F(SoundDesignTest, EmptyFileStillReapplies) {
  plugin->setParameter(4, 1.0f);
  ProgramRecord before = current();
  // An empty file still opens, and that is enough to reapply the program, unlike a missing file.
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
  // Five blank lines stand for the filter line and the four components, so "9, 8, 7" lands on the
  // first envelope. In "1, 2 ,3" the space before the comma ends the scan: 2 is stored, 3 is not,
  // and sustainStretch keeps its value.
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
  // Byte fields keep the low eight bits: 200 - 256 = -56, and on the next line -129 + 256 = 127.
  EXPECT_EQ(current().velTimeAmount, -56);
  EXPECT_EQ(current().attackScale, 127);
  EXPECT_EQ(current().sustainStretch, -1);  // saturated to 0x7FFFFFFF, low byte 0xFF
  // 300 - 256 = 44, and 256 itself leaves a low byte of 0.
  EXPECT_EQ(current().envelopes[0].keySplit, 44);
  EXPECT_EQ(current().envelopes[0].keyScaling, 0);
  // Times are 32-bit words, so 99999999999 stops at the largest value and its negative at the
  // smallest, while the two exact limits pass unchanged.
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
  // The extra lines carry values unlike any expected one, so reading on past the eleventh line, or
  // starting over at the first field, would change the record.
  writeDesign(eleven +
              "Line twelve, 99, 99,\n55, 55, 55,\n1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,\n");
  click();
  EXPECT_EQ(recordBytes(current()), recordBytes(expected));
}

TEST_F(SoundDesignTest, LineLongerThanOneReadCountsAsTwoLines) {
  std::string lineOne = "1, 2, 300, 4, 5";
  // One read takes 259 characters, a 260-byte buffer less its terminator. The padding fills that
  // exactly, so "7, 8, 9," arrives as a line of its own and the filter values after it as the
  // fourth, though the file has only three line ends.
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
      {0, kMessageLeftButtonUp},    {5, kMessageLeftButtonUp}, {-1, kMessageLeftButtonUp},
  };
  for (const Case& c : cases) click(c.control, c.message);
  EXPECT_EQ(bank(), before);
  // The same file loads on the right event, so the unchanged bank above was not due to a file that
  // could not be read.
  click();
  EXPECT_EQ(current().windowAmount, 77);
}

TEST_F(SoundDesignTest, MissingFileChangesNothingAndReappliesNothing) {
  // Moves the live high-pass away from the record, so that an unwanted reapplication would show as
  // a jump back.
  plugin->setParameter(4, 1.0f);
  float liveHighPass = engine().highPass.frequency;
  auto before = bank();
  click();
  EXPECT_EQ(bank(), before);
  EXPECT_EQ(engine().highPass.frequency, liveHighPass);

  // Without a separator the design path is empty, and the same holds for the null pointer below;
  // both clicks must do nothing. TearDown puts the saved pointer back.
  core().modulePath = "Corvane.so";  // no folder to look in
  click();
  core().modulePath = nullptr;
  click();
  EXPECT_EQ(bank(), before);
}

TEST_F(SoundDesignTest, LibraryDeepInsideALongPath) {
  fs::path deep = folder;
  // Eight names of 60 characters, each with a separator, add 8 * 61 = 488 characters to the
  // temporary folder's path, hence the 480 asserted below.
  for (int level = 0; level < 8; ++level) deep /= std::string(60, static_cast<char>('a' + level));
  std::error_code error;
  fs::create_directories(deep, error);
  if (error) GTEST_SKIP() << "cannot create a long path here: " << error.message();
  useFolder(deep);
  ASSERT_GT(modulePath.size(), 480u);
  writeDesign("x, 66, 65,\n");
  // writeDesign does not report failure, so this checks that the file can be opened at all before
  // the loader is blamed for not loading it.
  if (!std::ifstream(designFile)) GTEST_SKIP() << "cannot open files on a long path here";
  click();
  EXPECT_EQ(current().windowAmount, 66);
  EXPECT_EQ(current().modDepth, 65);
}

// What a loaded record must match of the record that was exported: all but
// the name, which the text cannot carry back.
std::vector<unsigned char> allButTheName(const ProgramRecord& record) {
  // Works on raw bytes, not field by field, so that the header and the sign of a zero are compared
  // as well.
  std::vector<unsigned char> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  bytes.erase(bytes.begin() + offsetof(ProgramRecord, name),
              bytes.begin() + offsetof(ProgramRecord, name) + sizeof record.name);
  return bytes;
}

TEST_F(SoundDesignTest, ExportOfEveryFactoryProgramLoadsBackByteForByte) {
  for (int p = 0; p < kNumPrograms; ++p) {
    SCOPED_TRACE(p);
    const ProgramRecord original = program(p);
    // Into another program, so that every field has to change.
    const int target = (p + 1) % kNumPrograms;
    plugin->setProgram(target);
    // The export opens with the source's name, but the loader skips that text, so the target has
    // to keep its own.
    const std::string targetName = program(target).name;
    writeDesign(formatSoundDesign(original));
    click();
    EXPECT_EQ(allButTheName(current()), allButTheName(original));
    EXPECT_EQ(std::string(current().name), targetName);
  }
}

TEST_F(SoundDesignTest, ExportIsTheSameTextOnEveryPlatform) {
  // "Horn" (program 9): the name as line 0's skipped text, the values in the
  // loader's own formats, shortest floats, a note after each line.
  const std::string text = formatSoundDesign(program(9));
  const char* const expected[] = {
      "Horn, 40, 25,    # window amount, modulation depth\n",
      "35, 10, 1500, 90, 70    # LFO rate, LFO depth, band filter (Hz), cross mix, delay time\n",
      "100, 0, 0,    # velocity to time, attack scale, sustain stretch\n",
      "10, 13500,    # high-pass (Hz), low-pass (Hz)\n",
      ("3, 1, 1, 10, 0, 4, 0, 1.82, 0, 8.47,    # carrier component 1: kind, repeats, level, "
       "shape 1 to 7\n"),
      ("32, 2, 1, 100, 60, 69, 0, 75, 130, 400, 1836, 80,    # amplitude envelope: key split, key "
       "scaling, levels 1 to 5 (%), times 1 to 4 (ms), release (ms)\n"),
  };
  // Only the presence of each line is checked here, not its place; the tests that load an export
  // depend on the order.
  for (const char* line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << text;
  // The loader stops after eleven lines, so the two others have to come after the values, or they
  // would push fields out of place.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
}

TEST_F(SoundDesignTest, ExportKeepsExtremeValuesAndEveryLineFitsOneRead) {
  ProgramRecord extreme = current();
  // Values that a text format easily loses: subnormals, the sign of zero, infinity, the largest
  // magnitude, and numbers needing nine digits. 16777217 is itself stored as 16777216, the nearest
  // float.
  const float floats[] = {std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::max(),
                          -0.0f,
                          std::numeric_limits<float>::infinity(),
                          1.17549421e-38f,
                          -1.99999988f,
                          0.1f,
                          16777217.0f,
                          3.33333325e-7f,
                          -1.0e-40f};
  int next = 0;
  // The 34 float fields filled this way run through the ten values more than three times. A
  // component takes eight, so the same shape position gets a different value in each component.
  auto nextFloat = [&] { return floats[next++ % std::size(floats)]; };
  extreme.windowAmount = -128;
  extreme.modDepth = 127;
  extreme.bandFreq = nextFloat();
  extreme.hpfFreq = nextFloat();
  extreme.lpfFreq = -std::numeric_limits<float>::infinity();
  for (WaveComponent* c : {&extreme.carrierComponents[0], &extreme.carrierComponents[1],
                           &extreme.carrierComponents[2], &extreme.modulatorComponent}) {
    // The lowest byte values are also among the longest as text, four characters each, which
    // stretches the line towards its limit.
    c->kind = -128;
    c->repeats = -127;
    c->level = nextFloat();
    for (float& v : c->shape) v = nextFloat();
  }
  for (EnvelopeParams& e : extreme.envelopes) {
    e.keySplit = -128;
    for (int8_t& level : e.levels) level = -128;
    // At eleven characters this is the longest text a 32-bit integer can have.
    for (int32_t& t : e.times) t = INT32_MIN;
    e.releaseTime = INT32_MAX;
  }
  std::memset(extreme.name, 'N', sizeof extreme.name);  // no terminator, and a comma
  // Copied out as it stands, this comma would end the skipped field after "NNNNN", and the loader
  // would look for the window amount in the rest of the name.
  extreme.name[5] = ',';
  const std::string text = formatSoundDesign(extreme);
  // getline drops the line end, so one is added back to the length. A line that did not fit one
  // read would be split in two and shift every line after it.
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LT(line.size() + 1, 260u) << line;

  plugin->setProgram(3);
  writeDesign(text);
  click();
  // Comparing bytes tells -0.0 from 0.0, which comparing the floats would not.
  EXPECT_EQ(allButTheName(current()), allButTheName(extreme));

  // A not-a-number comes back as one, with its sign.
  ProgramRecord nan = current();
  nan.bandFreq = -std::numeric_limits<float>::quiet_NaN();
  nan.hpfFreq = std::numeric_limits<float>::quiet_NaN();
  writeDesign(formatSoundDesign(nan));
  click();
  // A not-a-number is unequal even to itself, so its kind and its sign are tested instead of its
  // value.
  EXPECT_TRUE(std::isnan(current().bandFreq) && std::signbit(current().bandFreq));
  EXPECT_TRUE(std::isnan(current().hpfFreq) && !std::signbit(current().hpfFreq));
}

// Whatever the bytes, the loader writes the current program and nothing else:
// the other nineteen records lie right beside it in one array, so a store past
// the record's end would land in the next program without any sanitizer noticing.
TEST_F(SoundDesignTest, ArbitraryFileBytesWriteOnlyTheCurrentProgramAndKeepItsName) {
  // The fixed seed repeats the same bytes from run to run with a given standard library, so a
  // failing round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    std::uniform_int_distribution<int> length(0, 3000);
    int size = length(random);
    for (int i = 0; i < size; ++i) {
      // Mostly number-like text, so that fields really receive odd values.
      const char alphabet[] = "0123456789-+.,, eE\n\n\t\r\0xinfa";
      // About one byte in four is arbitrary and the rest come from the alphabet. Its size is taken
      // with sizeof because it holds a zero byte in the middle, where strlen would stop; the 1
      // taken off is the closing terminator.
      bytes.push_back(random() % 4 == 0 ? static_cast<char>(random())
                                        : alphabet[random() % (sizeof alphabet - 1)]);
    }
    const int number = round % 20;
    plugin->setProgram(number);
    // Taken after the program change and before the load, so that any difference comes from the
    // load or from the rendering after it.
    const std::vector<unsigned char> before = bank();
    const std::string name = current().name;
    writeDesign(bytes);
    click();
    // Plays notes with whatever odd values were loaded, so the engine has to cope with them too,
    // and a stray write while rendering would also show in the bank.
    renderWithNotes(2);

    EXPECT_EQ(core().currentProgramNumber, number);
    EXPECT_EQ(engine().currentProgram, &program(number));
    EXPECT_EQ(std::string(current().name), name);
    const std::vector<unsigned char> after = bank();
    constexpr size_t kRecord = sizeof(ProgramRecord);
    // The bank is the records end to end: program 3 covers the bytes from 3 * kRecord up to 4 *
    // kRecord. Only the current program may differ.
    for (int other = 0; other < 20; ++other) {
      if (other == number) continue;
      EXPECT_TRUE(std::equal(before.begin() + other * kRecord,
                             before.begin() + (other + 1) * kRecord,
                             after.begin() + other * kRecord))
          << "program " << other << " changed";
    }
  }
}

}  // namespace
}  // namespace corvane::state_test
