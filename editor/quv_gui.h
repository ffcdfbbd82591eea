// The editor object: a child window in the host's editor frame (364 x 104 at
// 96 dots per inch, larger on denser displays), painted with GDI from a back
// buffer. Windows only.
#pragma once

#include <windows.h>

#include "editor/editor_host.h"
#include "editor/win32_panel.h"
#include "engine/plugin_core.h"
#include "vst/aeffguieditor.h"
#include "vst/audio_effect.h"

namespace corvane {

// The VST 2.4 editor: the panel, registered with the plug-in, sized for the
// host through its rectangle.
class quvGui : public vst::AEffGUIEditor, public vst::CControlListener, public Win32Panel {
 public:
  quvGui(vst::AudioEffectX& effect, PluginCore& core, EditorState& state, EditorHost& host);
  ~quvGui() override;

  // The rectangle at the scale of the host window the editor is open in, or
  // before an open at the system's.
  bool getRect(vst::ERect** rect) override;
  // Creates the editor window in the host's parent window, at the scale of
  // the display that window is on.
  bool open(void* parentWindow) override;
  // Destroys the window and its back buffer.
  void close() override;

  vst::AudioEffectX* plugin;
};

}  // namespace corvane
