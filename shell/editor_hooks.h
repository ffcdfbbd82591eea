// The two places where the shell needs the editor without knowing it: creating
// it with the plug-in object, and asking an open editor window to repaint. The
// editor folder implements both (on Linux there is no editor: no object is
// made and a repaint request does nothing).
#pragma once

#include "engine/plugin_core.h"
#include "vst/aeffeditor.h"

namespace corvane {

class quvVst;

// Creates the editor object; its base registers it with the plug-in, which
// owns it from then on. Returns null where the platform has no editor.
vst::AEffEditor* createEditor(quvVst& plugin);

// Marks the whole open editor window for repainting without erasing it.
// Nothing happens when no editor window is open.
void requestEditorRepaint(PluginCore& core);

// Whether this build has an editor at all (Windows only).
bool platformHasEditor();

}  // namespace corvane
