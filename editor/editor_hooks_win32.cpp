// Placeholder until the Win32 editor lands: no editor object yet.
#include "shell/editor_hooks.h"

namespace corvane {

vst::AEffEditor* createEditor(quvVst&) { return nullptr; }
void requestEditorRepaint(PluginCore&) {}
bool platformHasEditor() { return false; }

}  // namespace corvane
