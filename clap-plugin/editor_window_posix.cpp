/*
 * Forwards the CLAP gui's window calls to an X11 panel, which depends on the host's timer calling
 * idle.
 */
#include <cstring>

#include "clap-plugin/editor_window.h"
#include "editor/display_scale.h"

namespace corvane {

EditorWindow::EditorWindow(PluginCore& core, EditorState& state, EditorHost& host)
    : panel_(EditorLink{&core, &state, &host}) {}

EditorWindow::~EditorWindow() { panel_.close(); }

const char* EditorWindow::api() { return clap::kWindowApiX11; }

bool EditorWindow::needsTimer() { return true; }

float EditorWindow::displayScale() { return X11Panel::displayScale(); }

bool EditorWindow::open(const clap::Window& parent, float scale, const char*) {
  // Names are compared by text, as the host's pointer may differ from ours. This comes first
  // because handle.x11 means something only for an X11 parent.
  if (parent.api == nullptr || std::strcmp(parent.api, clap::kWindowApiX11) != 0) return false;
  return panel_.open(parent.handle.x11, scale);
}

void EditorWindow::close() { panel_.close(); }

bool EditorWindow::isOpen() const { return panel_.isOpen(); }

void EditorWindow::idle() { panel_.idle(); }

}  // namespace corvane
