// A plug-in object made in this process, as the entry point makes it, with
// its editor and a host frame to open it in.
#pragma once

#include <gtest/gtest.h>

#include "editor/quv_gui.h"
#include "shell/quv_vst.h"
#include "win32_support.h"

namespace corvane::testing {

class PluginFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin = new quvVst(&hostCallback);
    effect = plugin->getAeffect();
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    editor = static_cast<quvGui*>(plugin->getEditor());
    ASSERT_NE(editor, nullptr);
  }
  void TearDown() override {
    if (plugin) dispatch(vst::effClose);  // deletes the plug-in and its editor
  }

  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  HWND open() {
    EXPECT_EQ(dispatch(vst::effEditOpen, 0, 0, frame.window), 1);
    return static_cast<HWND>(plugin->editorState.editorWindow);
  }
  void close() { dispatch(vst::effEditClose); }
  void setParameter(int32_t index, float v) { effect->setParameter(effect, index, v); }
  // What a host reads now: the plug-in answers a repeated read of one index
  // from its one-entry cache, so another index is read first.
  float getParameter(int32_t index) {
    effect->getParameter(effect, (index + 1) % 6);
    return effect->getParameter(effect, index);
  }

  // Paints until the full repaints after an open are used up and every mark
  // is cleared, so the next paint is a plain partial one.
  void settle(HWND window) {
    for (int i = 0; i < 3; ++i) {
      InvalidateRect(window, nullptr, FALSE);
      paintNow(window);
    }
    ASSERT_EQ(plugin->editorState.fullRepaintCount, 0);
  }
  GuiControl& control(int n) {
    GuiControl* c = plugin->editorState.controlList;
    for (int i = 0; i < n && c; ++i) c = c->next;
    EXPECT_NE(c, nullptr);
    return *c;
  }
  GuiControl& knob(int param) { return control(2 + 2 * param); }
  int controlCount() {
    int n = 0;
    for (GuiControl* c = plugin->editorState.controlList; c; c = c->next) ++n;
    return n;
  }

  HostFrame frame;
  quvVst* plugin = nullptr;
  vst::AEffect* effect = nullptr;
  quvGui* editor = nullptr;
};

}  // namespace corvane::testing
