// The VST 2.4 editor object's life: made with the plug-in, its panel's window
// opened in the host's frame and closed as the host asks, the frame told to
// fit when the display's scale gives the panel another size.
#include "editor/editor_hooks.h"
#include "editor/gui_controls.h"
#include "editor/quv_gui.h"

namespace corvane {

quvGui::quvGui(vst::AudioEffectX& effect, PluginCore& pluginCore, EditorState& editorState,
               EditorHost& pluginHost)
    : AEffGUIEditor(&effect), Win32Panel(pluginCore, editorState, pluginHost), plugin(&effect) {
  adoptScale(nullptr);
  rect_ = editorRect(*state);
}

bool quvGui::getRect(vst::ERect** rect) {
  // While a window is open its display's scale holds; before, the display may
  // have changed since the editor was made.
  if (!window()) {
    adoptScale(nullptr);
    rect_ = editorRect(*state);
  }
  return AEffGUIEditor::getRect(rect);
}

quvGui::~quvGui() = default;

bool quvGui::open(void* parentWindow) {
  AEffGUIEditor::open(parentWindow);
  // The host sized its frame from the rectangle it was given; a host window
  // on a display of another scale gets a bigger or smaller editor, and the
  // host is asked to fit its frame to it.
  const vst::ERect given = rect_;
  adoptScale(static_cast<HWND>(parentWindow));
  rect_ = editorRect(*state);
  const bool resized = given.right != rect_.right || given.bottom != rect_.bottom;
  char effectName[vst::kVstMaxEffectNameLen + 1] = {};
  if (!windowClassName[0]) plugin->getEffectName(effectName);
  openWindow(static_cast<HWND>(parentWindow), effectName);
  if (resized) plugin->sizeWindow(rect_.right, rect_.bottom);
  return true;
}

void quvGui::close() {
  closeWindow();
  AEffGUIEditor::close();
}

}  // namespace corvane
