// Windows builds have the GDI editor.
#include <windows.h>

#include "editor/quv_gui.h"
#include "editor/editor_hooks.h"

namespace corvane {

vst::AEffEditor* createEditor(vst::AudioEffectX& effect, PluginCore& core, EditorHost& host) {
  return new quvGui(effect, core, host);
}

void requestEditorRepaint(PluginCore& core) {
  if (core.editorWindow) InvalidateRect(static_cast<HWND>(core.editorWindow), nullptr, FALSE);
}

bool platformHasEditor() { return true; }

}  // namespace corvane
