// The editor's control list: appending, scaling, current values, hit testing
// and repaint marks. Portable; the Win32 editor and the tests share it.
#pragma once

#include <cstdint>

#include "dsp/parameters.h"
#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "engine/plugin_core.h"
#include "vst/aeffect.h"

namespace corvane {

// A control's geometry in pixels, with its font height and a knob's travel.
struct ScaledRect {
  int32_t x, y, w, h;
  int8_t fontHeight;
  int32_t range;  // pixels for the whole value range; 0 = three widths
};

// Whether the control stands for one of the automatable parameters.
bool isBound(const GuiControl& control);

// The value painting and dragging start from: the parameter's cached value
// for a bound control, the control's own value otherwise.
float currentValue(const PluginCore& core, const GuiControl& control);

// Layout units to pixels; sizes and font height never come out as 0. The
// travel scales too, so that a drag turns a knob as far at any scale.
ScaledRect scaledRect(const GuiControl& control, float scale);

// Appends a control to the editor's list, primes the parameter cache from the
// host's read when the control is bound, and marks it for repaint.
void addControl(EditorState& state, PluginCore& core, EditorHost& host, GuiControl& control);

// Whether the point lies in the rectangle, edges included.
bool containsPoint(const ScaledRect& r, int32_t x, int32_t y);

// The first control in list order whose pixel rectangle holds the point,
// edges included; null when none does.
GuiControl* hitTest(const EditorState& state, int32_t x, int32_t y);

// Marks every control standing for the parameter for the next partial repaint.
void markParameterControls(EditorState& state, int32_t paramIndex);

// The editor rectangle the host is given: the editor size in pixels.
vst::ERect editorRect(const EditorState& state);

}  // namespace corvane
