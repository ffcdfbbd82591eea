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

#include "shell/quv_vst.h"

namespace corvane {
namespace {

intptr_t versionHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

constexpr int32_t kFrames = 256;

struct HoldCase {
  const char* name;
  bool isRead;
  bool audioWaits;      // the block is not finished while the hold lasts
  bool blockRendered;   // the block carries sound afterwards
};

class HoldOnTheEngine : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldOnTheEngine, AudioThreadWaitsForReadsAndSkipsForChanges) {
  const HoldCase& c = GetParam();
  auto* plugin = new quvVst(versionHost);
  vst::AEffect* effect = plugin->getAeffect();
  effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<float> left(kFrames), right(kFrames);
  float* outputs[2] = {left.data(), right.data()};
  vst::VstMidiEvent note{};
  note.type = vst::kVstMidiType;
  note.byteSize = sizeof note;
  note.midiData[0] = static_cast<char>(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  vst::VstEvents list{1, 0, {reinterpret_cast<vst::VstEvent*>(&note), nullptr}};
  effect->dispatcher(effect, vst::effProcessEvents, 0, 0, &list, 0.0f);
  for (int b = 0; b < 8; ++b) effect->processReplacing(effect, nullptr, outputs, kFrames);

  std::atomic<bool> blockDone{false};
  std::thread audio;
  {
    if (c.isRead) plugin->gate.beginRead(); else plugin->gate.beginEdit();
    audio = std::thread([&] {
      effect->processReplacing(effect, nullptr, outputs, kFrames);
      blockDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(blockDone.load(), !c.audioWaits);
    if (c.isRead) plugin->gate.endRead(); else plugin->gate.endEdit();
  }
  audio.join();
  float peak = 0.0f;
  for (int32_t i = 0; i < kFrames; ++i) peak = std::fmax(peak, std::fabs(left[i]));
  EXPECT_EQ(peak > 1e-4f, c.blockRendered) << "peak " << peak;
  effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Holds, HoldOnTheEngine,
                         ::testing::Values(HoldCase{"read", true, true, true},
                                           HoldCase{"change", false, false, false}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane
