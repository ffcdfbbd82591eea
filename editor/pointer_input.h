// The editor's pointer and drop logic as plain functions on a small state
// record, so the Win32 window procedure only decodes messages and the logic
// is tested without a window.
#pragma once

#include <cstdint>

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"

namespace corvane {

// What a press, a drag and a release remember between messages.
struct PointerState {
  int32_t anchorX = 0;  // position the next drag move is measured from
  int32_t anchorY = 0;
  GuiControl* dragControl = nullptr;   // receives moves until a release
  GuiControl* focusControl = nullptr;  // last control pressed
};

// The plug-in's core, the editor's own state and the plug-in around it.
struct EditorLink {
  PluginCore* core;
  EditorState* state;
  EditorHost* host;
};

// Value that asks applyControlValue to send the current value again.
constexpr float kResendValue = 2.0f;

// Sends a control's value to the parameter model and the screen: a value
// outside 0..1 re-sends the cached one. Nothing happens before the plug-in
// is ready.
void applyControlValue(const EditorLink& link, GuiControl& control, float value);

// A left or right button press at (x, y). Returns whether the message is
// fully handled (false lets the default window procedure see it too).
bool pressPointer(const EditorLink& link, PointerState& state, uint32_t message, int32_t x,
                  int32_t y);

// A pointer move to (x, y) with the given fine factor.
bool movePointer(const EditorLink& link, PointerState& state, int32_t x, int32_t y,
                 float fineFactor);

// A left or right button release.
bool releasePointer(const EditorLink& link, PointerState& state, uint32_t message);

// Ends a knob drag that no release will end (the window is going): the host
// hears the end of the edit it was told about.
void abandonDrag(const EditorLink& link, PointerState& state);

// The control that takes a file dropped at (x, y): the first one there that
// reports to the control callback, while a callback is registered.
GuiControl* dropTarget(const PluginCore& core, const EditorState& state, int32_t x, int32_t y);

// Tells the callback about a drop whose path is already in droppedFilePath,
// then repaints the control.
void deliverDrop(const EditorLink& link, GuiControl& control);

}  // namespace corvane
