// A real core with its engine, set up the way the plug-in object sets it up,
// and a host side for the editor that changes parameters as the shell does and
// records repaint requests, host notes and control callbacks.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "editor/layout.h"
#include "editor/pointer_input.h"
#include "engine/core_construction.h"
#include "engine/parameters.h"
#include "engine/plugin_core.h"
#include "engine/sample_rate_setup.h"

namespace corvane::testing {

struct CallbackCall {
  int32_t paramIndex;
  uint32_t message;
  bool sameCoreTwice;
};

struct HostNoteCall {
  HostNote note;
  int32_t index;
  float value;
  bool operator==(const HostNoteCall&) const = default;
};

class CoreFixture : public ::testing::Test, public EditorHost {
 protected:
  void SetUp() override {
    recorder = this;
    std::memset(static_cast<void*>(&core), 0, sizeof core);
    core.sampleRate = 44100.0f;
    core.inverseSampleRate = 1.0f / 44100.0f;
    core.blockSize = 1024;
    for (auto& channel : core.midiChannels) resetMidiChannel(channel);
    ASSERT_TRUE(constructPluginCore(core, true, &CoreFixture::recordCallback));
    core.paramCache = paramCache;
    setupSampleRate(core, 44100.0f);
    // Any non-null handle: the portable logic only asks whether a window is open.
    editorState.editorWindow = &fakeWindow;
    readyFlag.store(1);
  }
  void TearDown() override {
    teardownPluginCore(core);
    recorder = nullptr;
  }

  EditorLink link() { return EditorLink{&core, &editorState, this}; }

  bool ready() const override { return readyFlag.load() != 0; }
  // One thread here: the reads hold nothing, and a change lands at once.
  void beginRead() override {}
  void endRead() override {}
  float readValue(int32_t index, char* text) override {
    if (hostValues) {
      text[0] = 0;
      return hostValues[index];
    }
    return readParameter(core, index, text);
  }
  void sendValue(int32_t index, float value, bool remember) override {
    applyParameter(core, index, value);
    if (remember) core.paramCache[index] = value;
  }
  void noteToHost(HostNote note, int32_t index, float value) override {
    notes.push_back({note, index, value});
  }
  void repaint() override { ++repaints; }

  // The control at a position in list order (0 = the title).
  GuiControl& control(int n) {
    GuiControl* c = editorState.controlList;
    for (int i = 0; i < n && c; ++i) c = c->next;
    EXPECT_NE(c, nullptr);
    return *c;
  }
  GuiControl& knob(int param) { return control(2 + 2 * param); }

  void clearMarks() {
    for (GuiControl* c = editorState.controlList; c; c = c->next) c->changed = 0;
  }

  static void recordCallback(PluginCore* c, int32_t index, uint32_t message, PluginCore* same) {
    recorder->calls.push_back({index, message, c == &recorder->core && same == c});
  }

  PluginCore core;
  EditorState editorState;
  float paramCache[6] = {};
  std::atomic<uint8_t> readyFlag{0};
  int fakeWindow = 0;
  int repaints = 0;
  // When set, the host answers reads from here and never touches the engine.
  const float* hostValues = nullptr;
  std::vector<CallbackCall> calls;
  std::vector<HostNoteCall> notes;
  static inline CoreFixture* recorder = nullptr;
};

}  // namespace corvane::testing
