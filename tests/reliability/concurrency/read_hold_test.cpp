// A read-back on another thread holds the engine still the way a change does,
// but the audio thread must wait for it rather than skip its stretch: hosts
// poll parameter values and names all the time, and a skipped stretch is a
// gap of silence.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "plugin_harness.h"
#include "shell/quv_vst.h"

namespace corvane {
namespace {

using corvane_fuzz::FuzzHost;

constexpr int32_t kFrames = 256;

struct HoldCase {
  const char* name;
  bool isRead;
  bool audioWaits;     // the block is not finished while the hold lasts
  bool blockRendered;  // the block carries sound afterwards
};

class HoldOnTheEngine : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldOnTheEngine, AudioThreadWaitsForReadsAndSkipsForChanges) {
  const HoldCase& c = GetParam();
  FuzzHost host;
  auto* plugin = static_cast<quvVst*>(host.object());
  host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  host.dispatch(vst::effMainsChanged, 0, 1);
  host.sendMidi(0x90, 60, 100);
  for (int b = 0; b < 8; ++b) host.render(kFrames);

  std::atomic<bool> blockDone{false};
  std::thread audio;
  {
    if (c.isRead)
      plugin->gate.beginHold();
    else
      plugin->gate.beginEdit();
    audio = std::thread([&] {
      host.render(kFrames);
      blockDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(blockDone.load(), !c.audioWaits);
    if (c.isRead)
      plugin->gate.endHold();
    else
      plugin->gate.endEdit();
  }
  audio.join();
  float peak = 0.0f;
  for (int32_t i = 0; i < kFrames; ++i) peak = std::fmax(peak, std::fabs(host.left[i]));
  EXPECT_EQ(peak > 1e-4f, c.blockRendered) << "peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Holds, HoldOnTheEngine,
                         ::testing::Values(HoldCase{"read", true, true, true},
                                           HoldCase{"change", false, false, false}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace corvane
