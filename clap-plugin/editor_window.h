// The editor panel in this platform's window system, as the CLAP gui calls
// open it: an X11 child window run from the host's timer on Linux, a Win32
// child window with its own messages on Windows.
#pragma once

#include "clap/gui.h"
#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"
#if defined(_WIN32)
#include "editor/win32_panel.h"
#else
#include "editor/x11_panel.h"
#endif

namespace corvane {

class EditorWindow {
 public:
  EditorWindow(PluginCore& core, EditorState& state, EditorHost& host);
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // The window system's name in the CLAP gui ("x11" or "win32").
  static const char* api();
  // Whether idle needs the host's timer: the X11 window's events reach the
  // panel only through it.
  static bool needsTimer();
  // The scale the display gives the panel before it opens.
  static float displayScale();

  // Opens in the host's window at scale (rounded as a display's scale is);
  // false when the window is not of this platform or cannot be made.
  bool open(const clap::Window& parent, float scale, const char* effectName);
  void close();
  bool isOpen() const;
  // The window's events and repaints (X11; nothing to do on Windows).
  void idle();

 private:
#if defined(_WIN32)
  Win32Panel panel_;
#else
  X11Panel panel_;
#endif
};

}  // namespace corvane
