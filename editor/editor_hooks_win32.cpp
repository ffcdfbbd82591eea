// Windows builds have the GDI editor.
#include <windows.h>

#include "editor/quv_gui.h"
#include "shell/editor_hooks.h"
#include "shell/quv_vst.h"

namespace corvane {

vst::AEffEditor* createEditor(quvVst& plugin) { return new quvGui(plugin); }

void requestEditorRepaint(PluginCore& core) {
  if (core.editorWindow) InvalidateRect(static_cast<HWND>(core.editorWindow), nullptr, FALSE);
}

bool platformHasEditor() { return true; }

}  // namespace corvane
