// Linux builds have no editor window: the plug-in reports none.
#include "editor/editor_hooks.h"

namespace corvane {

vst::AEffEditor* createEditor(vst::AudioEffectX&, PluginCore&, EditorState&, EditorHost&) {
  return nullptr;
}
void requestEditorRepaint(EditorState&) {}
bool platformHasEditor() { return false; }

}  // namespace corvane
