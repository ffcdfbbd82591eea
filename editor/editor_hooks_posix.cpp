// Linux builds have no editor window: the plug-in reports none.
#include "shell/editor_hooks.h"

namespace corvane {

vst::AEffEditor* createEditor(quvVst&) { return nullptr; }
void requestEditorRepaint(PluginCore&) {}
bool platformHasEditor() { return false; }

}  // namespace corvane
