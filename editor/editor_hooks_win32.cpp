// Windows builds have the GDI editor.
#include <windows.h>

#include "editor/editor_hooks.h"
#include "editor/quv_gui.h"

namespace corvane {

vst::AEffEditor* createEditor(vst::AudioEffectX& effect, PluginCore& core, EditorState& state,
                              EditorHost& host) {
  return new quvGui(effect, core, state, host);
}

void requestEditorRepaint(EditorState& state) {
  // InvalidateRect only marks the area: the window paints when its thread next handles WM_PAINT,
  // so several requests before then end in one paint.
  if (state.editorWindow) InvalidateRect(static_cast<HWND>(state.editorWindow), nullptr, FALSE);
}

bool platformHasEditor() { return true; }

}  // namespace corvane
