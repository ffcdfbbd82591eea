// The built plug-in's sound, heard through the host interface only: pitch,
// bend, channel 1's volume, expression and pan, and the end of a note.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/plugin_host.h"

namespace corvane::testing {
namespace {

// The low four bits of a status byte hold the channel, counted from 0. These constants therefore
// address channel 1 as they stand, and OR-ing in 2 addresses channel 3.
constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kController = 0xB0;
constexpr int kPitchBend = 0xE0;
constexpr int kA4 = 69;

// The lag in [minLag, maxLag] at which the signal best matches itself.
int periodOf(const std::vector<float>& x, size_t from, size_t length, int minLag, int maxLag) {
  int best = 0;
  // Starts below the lowest possible score of -1, so the first lag tried is always taken, even for
  // silence.
  double bestScore = -2.0;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (size_t k = from; k < from + length; ++k) {
      // Reads as far as from + length + maxLag - 1, so the caller must have rendered that many
      // samples.
      const double a = x[k], b = x[k + static_cast<size_t>(lag)];
      xy += a * b;
      xx += a * a;
      yy += b * b;
    }
    // Dividing by both energies keeps the score between -1 and 1 whatever the level. A silent
    // stretch gets -1 instead of dividing 0 by 0.
    const double score = xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : -1.0;
    // The strict comparison keeps the shortest lag on a tie.
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

double rms(const std::vector<float>& x, size_t from, size_t length) {
  double sum = 0.0;
  for (size_t k = from; k < from + length; ++k) sum += static_cast<double>(x[k]) * x[k];
  return std::sqrt(sum / static_cast<double>(length));
}

bool allZero(const std::vector<float>& x, size_t from, size_t length) {
  // The comparison is exact: even the smallest residue of a tail counts as sound.
  for (size_t k = from; k < from + length; ++k)
    if (x[k] != 0.0f) return false;
  return true;
}

class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here returns before start is called on a missing effect, and GoogleTest then
    // skips the test body.
    ASSERT_NE(plugin.effect, nullptr);
    plugin.start();
  }
  // GoogleTest builds a new fixture for every test, so each starts with its own plug-in instance.
  PluginInstance plugin{builtPlugin().entry("VSTPluginMain")};
};

TEST_F(Audio, SilentUntilANoteArrives) {
  PluginInstance::Audio quiet = plugin.render(4096);
  EXPECT_TRUE(allZero(quiet.first, 0, 4096));
  EXPECT_TRUE(allZero(quiet.second, 0, 4096));
}

TEST_F(Audio, NoteOnPlaysAtItsRoundedPeriod) {
  const struct {
    float rate;
    int period;  // samples: the note's period is rounded to whole samples
  } cases[] = {{44100.0f, 100}, {48000.0f, 109}};
  // 44100 / 440 = 100.2 rounds to 100 samples and 48000 / 440 = 109.09 to 109. Each rate gets a
  // new instance, started at that rate.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    PluginInstance voice(builtPlugin().entry("VSTPluginMain"));
    voice.start(c.rate);
    voice.sendMidi({{0, kNoteOn, kA4, 100}});
    // A second in, when the level-dependent delay no longer moves the pitch.
    const size_t second = static_cast<size_t>(c.rate);
    PluginInstance::Audio audio = voice.render(static_cast<int32_t>(second) + 8192);
    EXPECT_GT(rms(audio.first, second, 4096), 1e-3);
    EXPECT_GT(rms(audio.second, second, 4096), 1e-3);
    // The range from 60 to 160 leaves out half and double the expected period, which could
    // otherwise match as well.
    EXPECT_EQ(periodOf(audio.first, second, 4096, 60, 160), c.period);
  }
}

TEST_F(Audio, PitchBendRaisesThePitchByChannelOnesRange) {
  plugin.sendMidi({{0, kNoteOn, kA4, 100}});
  plugin.render(8192);
  // The data bytes are the low and high seven bits of the bend: 0x7F, 0x7F is the maximum 16383,
  // and 0, 0x40 below is the centre, 8192.
  plugin.sendMidi({{0, kPitchBend, 0x7F, 0x7F}});
  PluginInstance::Audio bent = plugin.render(44100 + 8192);
  // Channel 1 bends by 1.09 at most: 100 / 1.0899 samples.
  const int period = periodOf(bent.first, 44100, 4096, 60, 160);
  // 100 / 1.0899 is about 91.75, and the search only tries whole lags, so either neighbour is
  // accepted.
  EXPECT_GE(period, 91);
  EXPECT_LE(period, 92);
  plugin.sendMidi({{0, kPitchBend, 0, 0x40}});
  PluginInstance::Audio centred = plugin.render(44100 + 8192);
  EXPECT_EQ(periodOf(centred.first, 44100, 4096, 60, 160), 100);
}

TEST_F(Audio, VolumeAndExpressionOfChannelOneScaleTheOutput) {
  // MIDI controllers 7 and 11 are channel volume and expression; each has to scale the sound by
  // itself.
  for (int controller : {7, 11}) {
    SCOPED_TRACE(controller);
    PluginInstance voice(builtPlugin().entry("VSTPluginMain"));
    voice.start();
    voice.sendMidi({{0, kNoteOn, kA4, 100}});
    // Measures the second half of the stretch, leaving the start of the note out of the reference
    // level.
    const double full = rms(voice.render(8192).first, 4096, 4096);
    voice.sendMidi({{0, kController, controller, 30}});
    const double low = rms(voice.render(8192).first, 4096, 4096);
    voice.sendMidi({{0, kController, controller, 0}});
    // Measured close to the end of a longer stretch, which gives the level time to settle near 0.
    const double none = rms(voice.render(44100).first, 40000, 4096);
    EXPECT_GT(full, 1e-3);
    EXPECT_LT(low, full * 0.8);
    EXPECT_LT(none, full * 1e-3);
    // Other channels' controllers do not reach the sound.
    voice.sendMidi({{0, kController | 1, controller, 127}});
    EXPECT_LT(rms(voice.render(8192).first, 4096, 4096), full * 1e-3);
  }
}

TEST_F(Audio, PanSilencesTheOtherOutput) {
  plugin.sendMidi({{0, kNoteOn, kA4, 100}, {0, kController, 10, 0}});
  PluginInstance::Audio left = plugin.render(8192);
  EXPECT_GT(rms(left.first, 4096, 4096), 1e-3);
  // Checked from the first sample, so the pan sent along with the note must already apply there.
  EXPECT_TRUE(allZero(left.second, 0, 8192));
  plugin.sendMidi({{0, kController, 10, 127}});
  PluginInstance::Audio right = plugin.render(8192);
  // The change of side must also be complete at the first sample; a pan that glided across would
  // leave sound on the left.
  EXPECT_TRUE(allZero(right.first, 0, 8192));
  EXPECT_GT(rms(right.second, 4096, 4096), 1e-3);
}

TEST_F(Audio, ReleasedNoteEndsInExactSilence) {
  plugin.sendMidi({{0, kNoteOn, kA4, 100}});
  plugin.render(22050);
  plugin.sendMidi({{0, kNoteOff, kA4, 0}});
  // Within ten seconds the voice is idle and the effect tails have died out.
  bool silent = false;
  for (int k = 0; k < 20 && !silent; ++k) {
    PluginInstance::Audio tail = plugin.render(22050);
    // Only the last 4096 samples of each half-second block have to be zero, so a tail that dies
    // out within the block still passes.
    silent = allZero(tail.first, 22050 - 4096, 4096) && allZero(tail.second, 22050 - 4096, 4096);
  }
  EXPECT_TRUE(silent);
  // And a new note sounds again afterwards.
  plugin.sendMidi({{0, kNoteOn, kA4, 100}});
  EXPECT_GT(rms(plugin.render(8192).first, 4096, 4096), 1e-3);
}

TEST_F(Audio, AllNotesOffOnChannelOneStopsTheNote) {
  // The second note is on channel 3.
  plugin.sendMidi({{0, kNoteOn, kA4, 100}, {0, kNoteOn | 2, 72, 100}});
  plugin.render(8192);
  // Controller 123 is MIDI's all notes off. It goes to both channels in use, since a note left
  // held on either could keep the output from falling silent.
  plugin.sendMidi({{0, kController | 2, 123, 0}, {0, kController, 123, 0}});
  bool silent = false;
  for (int k = 0; k < 20 && !silent; ++k)
    silent = allZero(plugin.render(22050).first, 22050 - 4096, 4096);
  EXPECT_TRUE(silent);
}

}  // namespace
}  // namespace corvane::testing
