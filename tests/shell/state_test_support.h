// A plug-in object as a host holds it, for the tests of programs, parameters,
// chunks and the sound-design file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/parameters.h"
#include "shell/quv_vst.h"
#include "support/vst_events.h"

namespace corvane::state_test {

inline intptr_t versionOnlyHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// Stands in for an open editor window: only compared with null by the code
// under test (the Linux build's repaint request does nothing with it).
inline void* fakeEditorWindow() {
  static char window;
  return &window;
}

constexpr float kUnset = -7.0f;  // a paramCache value no read can produce

class StatePluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin = std::make_unique<quvVst>(versionOnlyHost);
    plugin->setSampleRate(44100.0f);
    savedControlList = plugin->editorState.controlList;
  }
  void TearDown() override {
    plugin->editorState.editorWindow = nullptr;
    plugin->editorState.controlList = savedControlList;
  }

  PluginCore& core() { return plugin->core; }
  Engine& engine() { return *plugin->core.engine; }
  ProgramRecord& program(int index) { return engine().programs[index]; }

  std::vector<unsigned char> bank() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(engine().programs);
    return {bytes, bytes + sizeof engine().programs};
  }
  static std::vector<unsigned char> recordBytes(const ProgramRecord& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return {bytes, bytes + sizeof record};
  }

  void fillParamCache(float value) {
    for (int i = 0; i < core().numParams; ++i) core().paramCache[i] = value;
  }
  // paramCache must hold what the engine reads back for every parameter.
  void expectParamCacheFresh() {
    char text[kHostTextSize];
    for (int i = 0; i < core().numParams; ++i) {
      EXPECT_EQ(core().paramCache[i], readParameter(core(), i, text)) << "parameter " << i;
    }
  }

  // Plays a few notes and returns the interleaved output of `blocks` blocks.
  std::vector<float> renderWithNotes(int blocks, int32_t frames = 256) {
    corvane::testing::EventList notes;
    notes.midi(0, 0x90, 57, 100).midi(10, 0x90, 64, 100).midi(20, 0x90, 69, 100);
    plugin->resume();
    plugin->processEvents(notes.get());
    std::vector<float> left(frames), right(frames), out;
    for (int b = 0; b < blocks; ++b) {
      float* outputs[2] = {left.data(), right.data()};
      plugin->processReplacing(nullptr, outputs, frames);
      for (int32_t i = 0; i < frames; ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
      }
    }
    return out;
  }

  std::unique_ptr<quvVst> plugin;
  GuiControl* savedControlList = nullptr;
};

}  // namespace corvane::state_test
