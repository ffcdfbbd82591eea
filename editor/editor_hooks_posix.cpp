// Linux builds have the X11 editor; a repaint is asked for through the
// editor state and made at the host's next idle call.
#include "editor/editor_hooks.h"
#include "editor/quv_gui_x11.h"

namespace corvane {

vst::AEffEditor* createEditor(vst::AudioEffectX& effect, PluginCore& core, EditorState& state,
                              EditorHost& host) {
  return new quvGui(effect, core, state, host);
}

void requestEditorRepaint(EditorState& state) {
  if (state.editorWindow) state.repaintRequested.store(true);
}

bool platformHasEditor() { return true; }

}  // namespace corvane
