// The editor object on Linux: the panel in an X11 child window of the host's
// editor window, run from the host's idle calls.
#pragma once

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "editor/x11_panel.h"
#include "engine/plugin_core.h"
#include "vst/aeffguieditor.h"
#include "vst/audio_effect.h"

namespace corvane {

class quvGui : public vst::AEffGUIEditor {
 public:
  quvGui(vst::AudioEffectX& effect, PluginCore& core, EditorState& state, EditorHost& host);
  // The base deletes the editor after the plug-in object: only the panel's
  // own window is released then.
  ~quvGui() override { panel.discard(); }

  // The rectangle at the scale of the display the editor is open on, or
  // before an open at the scale of the display DISPLAY names.
  bool getRect(vst::ERect** rect) override;
  // Opens the panel in the host's window (an X11 window id); false where there
  // is no display or no such window.
  bool open(void* parentWindow) override;
  void close() override;
  // The host's idle call: the window's events and its repaints.
  void idle() override;

  X11Panel panel;

 private:
  EditorState* state_;
  vst::AudioEffectX* plugin_;
};

}  // namespace corvane
