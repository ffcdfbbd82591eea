// Every factory program through the whole chain, heard as a host hears it:
// a four-note chord at velocity 100 sounds, stays finite and below full scale,
// and its tail ends in exact silence; the two empty programs stay silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/plugin_host.h"

namespace corvane::testing {
namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int32_t kRate = 44100;

struct Heard {
  float peak = 0.0f;
  bool finite = true;
  int64_t lastNonZero = -1;  // frame of the last sample that is not exactly 0
};

void listen(const PluginInstance::Audio& audio, int64_t offset, Heard& heard) {
  for (size_t k = 0; k < audio.first.size(); ++k) {
    for (float v : {audio.first[k], audio.second[k]}) {
      if (!std::isfinite(v)) heard.finite = false;
      heard.peak = std::max(heard.peak, std::fabs(v));
      if (v != 0.0f) heard.lastNonZero = offset + static_cast<int64_t>(k);
    }
  }
}

TEST(FactorySound, EveryProgramPlaysAChordAndEndsInSilence) {
  const int chord[4] = {48, 55, 60, 64};
  for (int program = 0; program < 20; ++program) {
    PluginInstance plugin(builtPlugin().entry("VSTPluginMain"));
    ASSERT_NE(plugin.effect, nullptr);
    plugin.start(static_cast<float>(kRate), 512);
    plugin.dispatch(vst::effSetProgram, 0, program);
    char name[32] = {};
    plugin.dispatch(vst::effGetProgramName, 0, 0, name);

    std::vector<PluginInstance::Midi> on, off;
    for (int note : chord) {
      on.push_back({0, kNoteOn, note, 100});
      off.push_back({0, kNoteOff, note, 0});
    }
    Heard held, tail;
    plugin.sendMidi(on);
    listen(plugin.render(kRate), 0, held);  // one second held
    plugin.sendMidi(off);
    // The longest factory release with the slowest high-pass (10 Hz) settles
    // well inside four seconds.
    listen(plugin.render(4 * kRate), kRate, tail);

    SCOPED_TRACE(::testing::Message() << "program " << program << " \"" << name << "\"");
    EXPECT_TRUE(held.finite && tail.finite);
    if (program >= 18) {
      EXPECT_EQ(held.lastNonZero, -1);
      EXPECT_EQ(tail.lastNonZero, -1);
      continue;
    }
    EXPECT_GT(held.peak, 0.01f);
    EXPECT_LT(std::max(held.peak, tail.peak), 1.0f);
    EXPECT_LT(tail.lastNonZero, 4 * kRate) << "still sounding at the end";
  }
}

}  // namespace
}  // namespace corvane::testing
