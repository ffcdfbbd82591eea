#include <cstdint>

#include "editor/gui_controls.h"
#include "editor/quv_gui_x11.h"

namespace corvane {

quvGui::quvGui(vst::AudioEffectX& effect, PluginCore& core, EditorState& state, EditorHost& host)
    : AEffGUIEditor(&effect),
      panel(EditorLink{&core, &state, &host}),
      state_(&state),
      plugin_(&effect) {
  // The display is asked at the first rectangle or open: a plug-in made only
  // to render needs no connection to it.
  rect_ = editorRect(*state_);
}

bool quvGui::getRect(vst::ERect** rect) {
  if (!panel.isOpen()) {
    state_->editorScale = X11Panel::displayScale();
    rect_ = editorRect(*state_);
  }
  return AEffGUIEditor::getRect(rect);
}

bool quvGui::open(void* parentWindow) {
  const vst::ERect given = rect_;
  if (!panel.open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parentWindow)))) {
    AEffGUIEditor::close();
    return false;
  }
  AEffGUIEditor::open(parentWindow);
  rect_ = editorRect(*state_);
  // The host sized its window from the rectangle it was given; a display of
  // another scale makes the editor bigger or smaller, and the host is asked
  // to fit.
  if (given.right != rect_.right || given.bottom != rect_.bottom)
    plugin_->sizeWindow(rect_.right, rect_.bottom);
  return true;
}

void quvGui::close() {
  panel.close();
  AEffGUIEditor::close();
}

void quvGui::idle() { panel.idle(); }

}  // namespace corvane
