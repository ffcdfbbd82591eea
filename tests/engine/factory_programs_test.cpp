// The factory bank: the fixed settings every Corvane user has in their projects,
// and the bounds the voicings keep so that each stays playable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "engine/program_record.h"

namespace corvane {
namespace {

// Slots from 18 on are blank; the voicing checks stop here because a zeroed record would fail
// them.
constexpr int kNamedPrograms = 18;
constexpr size_t kHeaderBytes = 44;

const uint8_t* bytesOf(const ProgramRecord& record) {
  return reinterpret_cast<const uint8_t*>(&record);
}

// strnlen bounds the read, since a name that fills the field has no terminator.
std::string nameOf(int program) {
  return std::string(kFactoryPrograms[program].name,
                     strnlen(kFactoryPrograms[program].name, kProgramNameLength));
}

// Expected settings in the column order of kScalars. The rows are initialised by position, so a
// field moved here must move there too.
struct ScalarRow {
  const char* name;
  int windowAmount, modDepth, lfoRate, lfoDepth;
  float bandFreq;
  int crossMix, delayTime, velTimeAmount, attackScale, sustainStretch;
  float hpfFreq, lpfFreq;
};

// clang-format off
constexpr ScalarRow kScalars[kNumPrograms] = {
    {"Alto Sax",        81,  20, -104,  5,  800,  120, 120, 100, 0, 0,  50, 15000},
    {"T.Sax",           53,  33,   50,  5, 1500,  100, 100, 100, 0, 0,  50,  8000},
    {"Baritone Sax",    80,  58,   37, 10,  500,  100, 100, 100, 0, 0,  10,  8000},
    {"Trumpet 1",        0,  50,  100,  3, 1040,   80,  70, 100, 0, 0,  10, 13500},
    {"Trumpet 2",        0,  80,   65,  3,  400,   60, 120, 100, 0, 0,  80, 10000},
    {"Trumpet 3",        0,  25,   49,  0, 1500,   30,   1, 100, 0, 0, 150,  6500},
    {"Trombone 1",       0,  50,   70,  4, 1000,   60,  70, 100, 0, 0,  10, 10000},
    {"Trombone 2",       0,  50,   65,  3, 1000,   50, 100, 100, 0, 0,  80, 10000},
    {"Tuba",             0,  40,   40,  5,  640,  -80, 100, 100, 0, 0,  10, 13500},
    {"Horn",            40,  25,   35, 10, 1500,   90,  70, 100, 0, 0,  10, 13500},
    {"Brass 1",          0,  70,   65,  3, 1200,   50,  80, 100, 0, 0,  20,  7000},
    {"Brass 2",        100,  80,   69,  3, 1500,  -20,  -3, 100, 0, 0,  10, 20000},
    {"Synth Brass 1",    0,  80,   69,  0, 2000,    0,   0, 100, 0, 0,  10, 20000},
    {"Synth Brass 2",  100,  80,   69,  3, 1500,   40,  50, 100, 0, 0,  10, 20000},
    {"Synth Brass 3",  100,  80,   69,  3, 1500,  120,  50, 100, 0, 0,  10, 20000},
    {"Synth Brass 4",   30,  50,   47,  5, 1000, -120,  80,  20, 0, 0,  50, 12000},
    {"Synth Brass 5",    0,  50,  -26, 10,  840,   70,  80, 100, 0, 0, 100, 15500},
    {"Synth Brass 6",   10,  50,  -56,  5,  840,   70,  80, 100, 0, 0, 100, 15500},
    {"",                 0,   0,    0,  0,    0,    0,   0,   0, 0, 0,   0,     0},
    {"",                 0,   0,    0,  0,    0,    0,   0,   0, 0, 0,   0,     0},
};
// clang-format on

TEST(FactoryPrograms, NamesAndScalarSettings) {
  for (int p = 0; p < kNumPrograms; ++p) {
    const ScalarRow& want = kScalars[p];
    const ProgramRecord& got = kFactoryPrograms[p];
    SCOPED_TRACE(testing::Message() << "program " << p << " " << want.name);
    EXPECT_EQ(nameOf(p), want.name);
    EXPECT_EQ(got.windowAmount, want.windowAmount);
    EXPECT_EQ(got.modDepth, want.modDepth);
    EXPECT_EQ(got.lfoRate, want.lfoRate);
    EXPECT_EQ(got.lfoDepth, want.lfoDepth);
    // Exact comparison works for the frequencies: the expected ones are whole numbers that a float
    // holds without rounding.
    EXPECT_EQ(got.bandFreq, want.bandFreq);
    EXPECT_EQ(got.crossMix, want.crossMix);
    EXPECT_EQ(got.delayTime, want.delayTime);
    EXPECT_EQ(got.velTimeAmount, want.velTimeAmount);
    EXPECT_EQ(got.attackScale, want.attackScale);
    EXPECT_EQ(got.sustainStretch, want.sustainStretch);
    EXPECT_EQ(got.hpfFreq, want.hpfFreq);
    EXPECT_EQ(got.lpfFreq, want.lpfFreq);
  }
}

// The engine stamps the header into its copies; the fixed data leaves it zero,
// and every padding byte is zero so chunks carry no stray bytes.
TEST(FactoryPrograms, HeaderAndPaddingAreZero) {
  for (int p = 0; p < kNumPrograms; ++p) {
    SCOPED_TRACE(p);
    const ProgramRecord& r = kFactoryPrograms[p];
    for (size_t i = 0; i < kHeaderBytes; ++i) EXPECT_EQ(bytesOf(r)[i], 0) << "header byte " << i;
    for (uint8_t b : r.padding) EXPECT_EQ(b, 0);
    for (const WaveComponent& c : r.carrierComponents) {
      EXPECT_EQ(c.padding[0], 0);
      EXPECT_EQ(c.padding[1], 0);
    }
    EXPECT_EQ(r.modulatorComponent.padding[0], 0);
    EXPECT_EQ(r.modulatorComponent.padding[1], 0);
    for (const EnvelopeParams& e : r.envelopes) EXPECT_EQ(e.padding, 0);
  }
}

// Covers the record from its first byte, name and header included, so an empty slot has no name
// and its component levels are 0.
TEST(FactoryPrograms, EmptySlotsAreAllZero) {
  for (int p : {18, 19}) {
    for (int i = 0; i < kRecordSize; ++i) {
      EXPECT_EQ(bytesOf(kFactoryPrograms[p])[i], 0) << "program " << p << " byte " << i;
    }
  }
}

// One expected wave component. How the seven shape values are read depends on kind: addsSomething
// sums them as shares for the trapezoids and looks only at shape[2] for PartialStack.
struct ComponentRow {
  int program;
  int slot;  // 0..2 carrier components, 3 the modulator
  int kind, repeats;
  float level;
  float shape[7];
};

// clang-format off
constexpr ComponentRow kComponents[] = {
    {0,  0, 1, 1, 0.55f, {1, 0.15f, 1, 0, 0, 0, 0}},
    {0,  1, 1, 1, 0.3f,  {3, 0.4f, 0, 0, 0, 0, 0}},
    {0,  2, 3, 1, 1,     {1, 1.7f, 1, 4, 3.5f, 1, 1}},
    {0,  3, 1, 1, 1,     {11, 0.33f, 0, 0, 0, 0, 0}},
    {3,  0, 1, 1, 1,     {1, 0.3f, 0, 0, 0, 0, 0}},
    {3,  1, 4, 1, 0.3f,  {2, 0.5f, 0.5f, 0, 0, 0, 0}},
    {3,  2, 5, 1, 0.5f,  {4, 0.4f, 0, 0, 0, 0, 0}},
    {3,  3, 1, 1, 1,     {1, 0.68f, 0, 0, 0, 0, 0}},
    {15, 0, 2, 1, 1,     {0, 0, 0, 0, 0, 2, 0}},
    {15, 1, 0, 2, -0.2f, {0, 2, 0, 0, 0, 2, 0}},
    {15, 2, 0, 1, 0.5f,  {1.1f, 2, 0, 0, 0, 0, 0}},
    {15, 3, 1, 1, 1,     {1, 0.3f, 0, 0, 0, 0, 0}},
};
// clang-format on

const WaveComponent& componentAt(const ProgramRecord& r, int slot) {
  // Slot 3 is the record's separate modulator; 0 to 2 index the carrier array. The reference
  // points into the record passed in, which has to outlive it.
  return slot < 3 ? r.carrierComponents[slot] : r.modulatorComponent;
}

TEST(FactoryPrograms, GivenWaveComponentsAreExact) {
  // Only programs 0, 3 and 15 are pinned value by value, four slots each; the other named programs
  // are held by the bounds below.
  for (const ComponentRow& want : kComponents) {
    SCOPED_TRACE(testing::Message() << "program " << want.program << " slot " << want.slot);
    const WaveComponent& got = componentAt(kFactoryPrograms[want.program], want.slot);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.repeats, want.repeats);
    EXPECT_EQ(got.level, want.level);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got.shape[i], want.shape[i]) << "shape " << i;
  }
}

// Levels are percent and times milliseconds. At the split note, the first row rises from 1 to 100
// in 25 ms, holds 100 until 55 ms, falls to 60 by 545 ms and reaches 80 at 745 ms, where it stays
// while the note is held; the fifth level, 0, is the target of the 80 ms release.
struct EnvelopeRow {
  int program;
  int envelope;
  int keySplit, keyScaling;
  int levels[5];
  int times[4];
  int releaseTime;
};

// clang-format off
constexpr EnvelopeRow kEnvelopes[] = {
    {0,  0, 32, 5,  {1, 100, 60, 80, 0},    {25, 30, 490, 200},   80},
    {0,  1, 32, 5,  {75, 100, 99, 101, 95}, {15, 10, 20, 10000},  70},
    {0,  2, 32, 5,  {10, 100, 10, 15, 10},  {120, 10, 200, 50},   90},
    {3,  0, 32, 10, {0, 100, 70, 85, 0},    {30, 140, 290, 700},  80},
    {3,  1, 32, 10, {57, 101, 99, 100, 99}, {13, 10, 170, 200},   70},
    {3,  2, 32, 10, {55, 100, 15, 20, 10},  {180, 60, 170, 500},  90},
    {15, 0, 32, 10, {0, 100, 60, 65, 0},    {30, 40, 290, 700},   80},
    {15, 1, 32, 10, {69, 100, 99, 100, 99}, {2, 2, 10, 150},      70},
    {15, 2, 32, 10, {20, 100, 55, 30, 60},  {50, 20, 70, 500},    90},
};
// clang-format on

TEST(FactoryPrograms, GivenEnvelopesAreExact) {
  for (const EnvelopeRow& want : kEnvelopes) {
    SCOPED_TRACE(testing::Message() << "program " << want.program << " envelope " << want.envelope);
    const EnvelopeParams& got = kFactoryPrograms[want.program].envelopes[want.envelope];
    EXPECT_EQ(got.keySplit, want.keySplit);
    EXPECT_EQ(got.keyScaling, want.keyScaling);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got.levels[i], want.levels[i]) << "level " << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.times[i], want.times[i]) << "time " << i;
    EXPECT_EQ(got.releaseTime, want.releaseTime);
  }
}

// An allowed span lo..hi, or with `either` just the two values lo and hi.
struct Allowed {
  int lo, hi;
  bool either = false;
  // The pair {60, 70, true} refuses 65, while the span {65, 85} takes both of its ends and what
  // lies between.
  bool admits(int v) const { return either ? (v == lo || v == hi) : (v >= lo && v <= hi); }
};

// Limits for one envelope of a record, laid out like EnvelopeParams: kEnvelopeBounds[e] goes with
// envelopes[e]. A fixed value is written as a span with equal ends, such as {100, 100} for the
// amplitude peak.
struct EnvelopeBounds {
  const char* what;
  Allowed levels[5];
  Allowed times[4];
  Allowed releaseTime;
};

// clang-format off
const EnvelopeBounds kEnvelopeBounds[3] = {
    {"amplitude",
     {{0, 1}, {100, 100}, {60, 70, true}, {65, 85}, {0, 0}},
     {{20, 80}, {30, 140}, {250, 490}, {150, 7000}},
     {30, 80, true}},
    {"pitch",
     {{17, 102}, {100, 103}, {97, 100}, {100, 101}, {95, 99, true}},
     {{2, 35}, {2, 200}, {10, 170}, {30, 10000}},
     {30, 70}},
    {"modulation depth",
     {{0, 85}, {100, 100}, {10, 55}, {13, 50}, {10, 60, true}},
     {{50, 220}, {10, 60}, {56, 270}, {50, 800}},
     {25, 90, true}},
};
// clang-format on

// Whether a component can put anything into a table at all.
bool addsSomething(const WaveComponent& c) {
  // Only a level of exactly 0 mutes a component of a known kind; a negative one such as -0.2 still
  // counts.
  if (c.kind < PmSine || c.kind > SteppedSine || c.level == 0.0f) return false;
  if (c.kind == LinearTrapezoid || c.kind == CosineTrapezoid) {
    // Shares of {0, 0, 0, 0, 0, 2, 0} total 2 and count as sound; all zeros total 0 and do not.
    float shares = 0.0f;
    for (float s : c.shape) shares += s;
    return shares > 0.0f;
  }
  if (c.kind == PartialStack) return c.shape[2] >= 0.0f;
  return true;
}

TEST(FactoryPrograms, NamedProgramsStayWithinTheVoicingBounds) {
  // Looked up by exact equality, which small whole numbers in a float allow; program 0 uses 11.
  const std::set<float> modulatorRatios = {1, 2, 3, 6, 11};
  for (int p = 0; p < kNamedPrograms; ++p) {
    const ProgramRecord& r = kFactoryPrograms[p];
    SCOPED_TRACE(nameOf(p));

    bool audible = false;
    for (const WaveComponent& c : r.carrierComponents) {
      EXPECT_TRUE(c.kind >= 0 && c.kind <= 5) << int(c.kind);
      EXPECT_TRUE(c.repeats >= 1 && c.repeats <= 4) << int(c.repeats);
      // The f suffix matters: -0.2f is slightly below the double -0.2, so with a double limit the
      // component of program 15 that sits on this edge would be refused.
      EXPECT_TRUE(c.level >= -0.2f && c.level <= 1.0f) << c.level;
      audible = audible || addsSomething(c);
    }
    EXPECT_TRUE(audible) << "no carrier component adds anything";

    const WaveComponent& m = r.modulatorComponent;
    EXPECT_EQ(m.kind, PmSine);
    EXPECT_TRUE(m.repeats == 1 || m.repeats == 2) << int(m.repeats);
    EXPECT_EQ(m.level, 1.0f);
    EXPECT_EQ(modulatorRatios.count(m.shape[0]), 1u) << m.shape[0];
    EXPECT_TRUE(m.shape[1] >= 0.12f && m.shape[1] <= 0.72f) << m.shape[1];
    // Only shape[0] and shape[1] carry a setting in a modulator, so the rest must stay zero.
    for (int i = 2; i < 7; ++i) EXPECT_EQ(m.shape[i], 0.0f) << "modulator shape " << i;

    // The split is the note where key scaling has no effect. The choice goes by name, so renaming
    // this program changes the split expected of it.
    const int split = nameOf(p) == "Baritone Sax" ? 50 : 32;
    // The first envelope sets the scaling that all three must share.
    const int scaling = r.envelopes[0].keyScaling;
    // 10 is the largest scaling that keeps the envelope clock from going negative: at note 0 the
    // factor is 1 - 10/10 = 0, and 11 would give -0.1.
    EXPECT_TRUE(scaling == 2 || scaling == 5 || scaling == 10) << scaling;
    for (int e = 0; e < 3; ++e) {
      const EnvelopeParams& env = r.envelopes[e];
      const EnvelopeBounds& bounds = kEnvelopeBounds[e];
      SCOPED_TRACE(bounds.what);
      EXPECT_EQ(env.keySplit, split);
      EXPECT_EQ(env.keyScaling, scaling);
      for (int i = 0; i < 5; ++i) {
        // int() makes a failing level print as a number; streamed as int8_t it would come out as a
        // character.
        EXPECT_TRUE(bounds.levels[i].admits(env.levels[i]))
            << "level " << i << " " << int(env.levels[i]);
      }
      for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(bounds.times[i].admits(env.times[i])) << "time " << i << " " << env.times[i];
      }
      EXPECT_TRUE(bounds.releaseTime.admits(env.releaseTime)) << env.releaseTime;
    }
  }
}

TEST(FactoryPrograms, NamesAreShortZeroPaddedAndDistinct) {
  std::set<std::string> seen;
  for (int p = 0; p < kNamedPrograms; ++p) {
    const std::string name = nameOf(p);
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 13u);
    for (size_t i = name.size(); i < kProgramNameLength; ++i) {
      EXPECT_EQ(kFactoryPrograms[p].name[i], 0) << "name byte " << i;
    }
    EXPECT_TRUE(seen.insert(name).second) << "name used twice";
  }
}

// Each program must be its own sound: neither its tone (the carrier and
// modulator components) nor its envelopes may copy another program's.
TEST(FactoryPrograms, VoicingsArePairwiseDistinct) {
  constexpr size_t kWavesAt = offsetof(ProgramRecord, carrierComponents);
  // From the first carrier component up to the envelopes. This takes in the modulator as long as
  // it lies between them in the record, so a field moved into or out of that stretch changes what
  // is compared.
  constexpr size_t kWavesSize = offsetof(ProgramRecord, envelopes) - kWavesAt;
  constexpr size_t kEnvelopesAt = offsetof(ProgramRecord, envelopes);
  // Runs to the end of the record, so anything placed after the envelopes counts as well.
  constexpr size_t kEnvelopesSize = sizeof(ProgramRecord) - kEnvelopesAt;
  for (int a = 0; a < kNamedPrograms; ++a) {
    // Starting at a + 1 takes each pair once and never a program with itself: 18 x 17 / 2 = 153
    // pairs.
    for (int b = a + 1; b < kNamedPrograms; ++b) {
      SCOPED_TRACE(nameOf(a) + " / " + nameOf(b));
      const uint8_t* ra = bytesOf(kFactoryPrograms[a]);
      const uint8_t* rb = bytesOf(kFactoryPrograms[b]);
      // Tone and envelopes must each differ on their own; a difference in one does not excuse a
      // copy of the other. HeaderAndPaddingAreZero holds the padding of components and envelopes
      // at zero, so two copies can't pass as different through stray bytes there.
      EXPECT_NE(0, std::memcmp(ra + kWavesAt, rb + kWavesAt, kWavesSize));
      EXPECT_NE(0, std::memcmp(ra + kEnvelopesAt, rb + kEnvelopesAt, kEnvelopesSize));
    }
  }
}

}  // namespace
}  // namespace corvane
