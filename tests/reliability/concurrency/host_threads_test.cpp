// Several host threads at once against one plug-in, as a busy host has them:
// an audio thread playing dense MIDI (and automating between blocks) while
// other threads select programs, set and read parameters, ask for and restore
// chunks and trigger the sound-design file. Run under ThreadSanitizer it must
// give no report; everywhere the output must stay finite, since every program
// that gets in is a factory program or a copy of one.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plugin_harness.h"
#include "shell/quv_vst.h"

namespace corvane {
namespace {

constexpr int kAudioBlocks = 3000;
constexpr int kEditsPerThread = 1500;
constexpr int kMaxBlockFrames = 512;

// A sound-design file with every value inside the factory ranges.
constexpr const char* kSoundDesign =
    "Stress, 40, 30,\n"
    "50, 5, 900.0, 60, 70\n"
    "100, 0, 0,\n"
    "40.0, 12000.0,\n"
    "1, 1, 0.6, 1, 0.2, 0, 0, 0, 0, 0,\n"
    "4, 1, 0.3, 2, 0.5, 0.5, 0, 0, 0, 0,\n"
    "0, 1, 0, 0, 0, 0, 0, 0, 0, 0,\n"
    "1, 1, 1, 3, 0.4, 0, 0, 0, 0, 0,\n"
    "32, 5, 0, 100, 70, 80, 0, 30, 40, 300, 500, 80,\n"
    "32, 5, 80, 100, 99, 100, 99, 10, 10, 100, 200, 50,\n"
    "32, 5, 20, 100, 30, 30, 10, 100, 20, 100, 300, 60,\n";

class SoundDesignFolder {
 public:
  SoundDesignFolder() {
    dir_ = std::filesystem::temp_directory_path() /
           ("corvane-stress-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    modulePath_ = (dir_ / "Corvane.so").string();
    std::FILE* file = std::fopen((dir_ / "debug.txt").string().c_str(), "w");
    if (file != nullptr) {
      std::fputs(kSoundDesign, file);
      std::fclose(file);
    }
  }
  ~SoundDesignFolder() { std::filesystem::remove_all(dir_); }
  const char* modulePath() const { return modulePath_.c_str(); }

 private:
  std::filesystem::path dir_;
  std::string modulePath_;
};

using corvane_fuzz::FuzzHost;
using corvane_fuzz::midiEvent;

// Notes on and off, the controllers that write the current program (20, 21),
// volume, pan, expression, bend and now and then all notes off.
void fillBlock(std::vector<vst::VstMidiEvent>& block, std::mt19937& rng, int32_t frames) {
  block.clear();
  const int count = static_cast<int>(rng() % 6);
  for (int i = 0; i < count; ++i) {
    const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(frames));
    const auto note = static_cast<uint8_t>(36 + rng() % 60);
    const auto value = static_cast<uint8_t>(rng() % 128);
    switch (rng() % 9) {
      case 0:
      case 1:
      case 2:
        block.push_back(midiEvent(at, 0x90, note, 1 + value % 127));
        break;
      case 3:
      case 4:
        block.push_back(midiEvent(at, 0x80, note, 0));
        break;
      case 5:
        block.push_back(midiEvent(at, 0xB0, rng() % 2 ? 20 : 21, value));
        break;
      case 6: {
        static constexpr uint8_t kControllers[] = {7, 10, 11};
        block.push_back(midiEvent(at, 0xB0, kControllers[rng() % 3], value));
        break;
      }
      case 7:
        block.push_back(midiEvent(at, 0xE0, value, static_cast<uint8_t>(rng() % 128)));
        break;
      default:
        block.push_back(midiEvent(at, 0xB0, 123, 0));
        break;
    }
  }
}

TEST(HostThreads, AudioAndEditThreadsTogetherStayRaceFreeAndFinite) {
  auto* host = new FuzzHost;  // closed at the end, without a suspend
  auto* plugin = static_cast<quvVst*>(host->object());
  vst::AEffect* effect = host->effect;
  SoundDesignFolder folder;
  plugin->core.modulePath = folder.modulePath();
  effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);

  std::atomic<bool> audioDone{false};
  std::atomic<int> nonFinite{0};
  std::atomic<int> renderedBlocks{0};

  std::thread audio([&] {
    std::mt19937 rng(1);
    std::vector<vst::VstMidiEvent> block;
    for (int b = 0; b < kAudioBlocks; ++b) {
      const auto frames = static_cast<int32_t>(1 + rng() % kMaxBlockFrames);
      fillBlock(block, rng, frames);
      host->sendMidiEvents(block);
      host->render(frames);
      if (!host->lastRenderFinite(frames)) nonFinite.fetch_add(1);
      // Automation the host sends on its audio thread, between blocks.
      if (b % 7 == 0)
        effect->setParameter(effect, static_cast<int32_t>(rng() % 6), (rng() % 1001) / 1000.0f);
      renderedBlocks.fetch_add(1);
    }
    audioDone = true;
  });

  std::thread parameters([&] {
    std::mt19937 rng(2);
    char text[vst::kVstMaxParamStrLen + 1];
    for (int i = 0; i < kEditsPerThread; ++i) {
      const auto index = static_cast<int32_t>(rng() % 6);
      effect->setParameter(effect, index, (rng() % 1001) / 1000.0f);
      effect->getParameter(effect, index);
      effect->dispatcher(effect, vst::effGetParamDisplay, index, 0, text, 0.0f);
      effect->dispatcher(effect, vst::effGetParamName, index, 0, text, 0.0f);
    }
  });

  std::thread programs([&] {
    std::mt19937 rng(3);
    char name[vst::kVstMaxProgNameLen + 1];
    for (int i = 0; i < kEditsPerThread; ++i) {
      effect->dispatcher(effect, vst::effSetProgram, 0, static_cast<intptr_t>(rng() % 18), nullptr,
                         0.0f);
      effect->dispatcher(effect, vst::effGetProgramName, 0, 0, name, 0.0f);
      effect->dispatcher(effect, vst::effGetProgramNameIndexed, static_cast<int32_t>(rng() % 20), 0,
                         name, 0.0f);
    }
  });

  // Saving and restoring state as a host does: what getChunk hands out (a
  // copy the plug-in took under a hold) goes straight back in, while the
  // other threads change programs and parameters and the audio thread writes
  // the current record (controllers 20 and 21).
  std::atomic<int> wrongChunkAnswers{0};
  std::thread chunks([&] {
    std::mt19937 rng(4);
    for (int i = 0; i < kEditsPerThread; ++i) {
      const bool isPreset = rng() % 2 == 0;
      void* data = nullptr;
      const auto size =
          effect->dispatcher(effect, vst::effGetChunk, isPreset ? 1 : 0, 0, &data, 0.0f);
      if (data == nullptr || size != (isPreset ? kProgramChunkBytes : kBankChunkBytes)) {
        wrongChunkAnswers.fetch_add(1);
        continue;
      }
      const std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                             static_cast<unsigned char*>(data) + size);
      std::vector<unsigned char> restore = saved;
      const auto accepted =
          effect->dispatcher(effect, vst::effSetChunk, isPreset ? 1 : 0,
                             static_cast<intptr_t>(restore.size()), restore.data(), 0.0f);
      if (accepted != size) wrongChunkAnswers.fetch_add(1);
    }
  });

  std::thread soundDesign([&] {
    for (int i = 0; i < kEditsPerThread / 3; ++i) {
      PluginCore& core = plugin->core;
      core.controlCallback(&core, kTitleControlIndex, kMessageLeftButtonUp, &core);
    }
  });

  parameters.join();
  programs.join();
  chunks.join();
  soundDesign.join();
  audio.join();

  EXPECT_TRUE(audioDone.load());
  EXPECT_EQ(renderedBlocks.load(), kAudioBlocks);
  EXPECT_EQ(nonFinite.load(), 0) << "blocks with a non-finite sample";
  EXPECT_EQ(wrongChunkAnswers.load(), 0);
  delete host;
}

}  // namespace
}  // namespace corvane
