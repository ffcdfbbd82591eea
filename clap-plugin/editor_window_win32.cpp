/*
 * Runs the editor as a Win32 child window that gets its own messages, so no host timer is needed
 * and idle stays empty.
 */
#include <cstring>

#include "clap-plugin/editor_window.h"
#include "editor/display_scale.h"

namespace corvane {

EditorWindow::EditorWindow(PluginCore& core, EditorState& state, EditorHost& host)
    : panel_(core, state, host) {}

EditorWindow::~EditorWindow() {
  // The panel may never have opened, or close may already have run.
  if (panel_.window()) panel_.closeWindow();
}

const char* EditorWindow::api() { return clap::kWindowApiWin32; }

bool EditorWindow::needsTimer() { return false; }

// No window exists yet to ask, so the DPI is queried with null.
float EditorWindow::displayScale() { return scaleForDpi(windowDpi(nullptr)); }

bool EditorWindow::open(const clap::Window& parent, float scale, const char* effectName) {
  if (parent.api == nullptr || std::strcmp(parent.api, clap::kWindowApiWin32) != 0 ||
      parent.handle.win32 == nullptr)
    return false;
  const auto window = static_cast<HWND>(parent.handle.win32);
  // The scale goes in before the window is created, so that opening already works with it.
  panel_.adoptScale(window, scale);
  return panel_.openWindow(window, effectName);
}

void EditorWindow::close() {
  if (panel_.window()) panel_.closeWindow();
}

bool EditorWindow::isOpen() const { return panel_.window() != nullptr; }

void EditorWindow::idle() {}

}  // namespace corvane
