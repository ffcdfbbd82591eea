// The two places where the shell needs the editor: creating it with the plug-in
// object, and asking an open editor window to repaint. The editor folder
// implements both, with the GDI editor on Windows and the X11 one on Linux.
#pragma once

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"
#include "vst/aeffeditor.h"
#include "vst/audio_effect.h"

namespace corvane {

// Creates the editor object for the plug-in whose base, core, editor state and
// host side are given; the base registers it with the plug-in, which owns it
// from then on. Returns null where the platform has no editor.
vst::AEffEditor* createEditor(vst::AudioEffectX& effect, PluginCore& core, EditorState& state,
                              EditorHost& host);

// Marks the whole open editor window for repainting without erasing it.
// Nothing happens when no editor window is open.
void requestEditorRepaint(EditorState& state);

// Whether this build has an editor at all (every build has one now; a Linux
// machine without a display answers the open with 0).
bool platformHasEditor();

}  // namespace corvane
