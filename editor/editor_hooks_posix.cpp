// Linux builds have no editor window: the plug-in reports none.
#include "editor/editor_hooks.h"

namespace corvane {

vst::AEffEditor* createEditor(vst::AudioEffectX&, PluginCore&, EditorHost&) { return nullptr; }
void requestEditorRepaint(PluginCore&) {}
bool platformHasEditor() { return false; }

}  // namespace corvane
