#include "editor/pointer_input.h"

#include "dsp/numeric.h"
#include "editor/drag.h"
#include "editor/gui_controls.h"
#include "editor/message_codes.h"

namespace corvane {

namespace {

bool reportsToCallback(const PluginCore& core, const GuiControl& control) {
  return core.controlCallback && (control.style & styleCallback);
}

bool ready(const EditorLink& link) { return link.host && link.host->ready(); }

// A knob bound to a parameter: the one control whose drag the host hears of.
bool editsParameter(const PluginCore& core, const GuiControl* control) {
  return control != nullptr && control->type == kKnob && isBound(*control) &&
         core.paramCache != nullptr;
}

void tell(const EditorLink& link, HostNote note, int32_t index, float value = 0.0f) {
  if (ready(link)) link.host->noteToHost(note, index, value);
}

// The end of the edit the host was told about when the drag began.
void endDrag(const EditorLink& link, PointerState& state) {
  GuiControl* control = state.dragControl;
  state.dragControl = nullptr;
  if (editsParameter(*link.core, control)) tell(link, HostNote::endEdit, control->paramIndex);
}

void callBack(const EditorLink& link, GuiControl& control, uint32_t message) {
  if (!reportsToCallback(*link.core, control)) return;
  link.core->controlCallback(link.core, control.paramIndex, message, link.core);
  applyControlValue(link, control, kResendValue);
}

}  // namespace

void applyControlValue(const EditorLink& link, GuiControl& control, float value) {
  if (!ready(link)) return;
  PluginCore& core = *link.core;
  if (isBound(control) && core.paramCache) {
    const int32_t index = control.paramIndex;
    // The host's read-backs write the same cache under a hold.
    const bool fresh = value >= 0.0f && value <= 1.0f;
    float sent = value;
    if (!fresh) {
      HostReadScope read(*link.host);
      sent = core.paramCache[index];
    }
    link.host->sendValue(index, sent, fresh);
    markParameterControls(*link.state, index);
  }
  if (link.state->editorWindow) link.host->repaint();
}

bool pressPointer(const EditorLink& link, PointerState& state, uint32_t message, int32_t x,
                  int32_t y) {
  GuiControl* hit = hitTest(*link.state, x, y);
  if (hit) {
    state.anchorX = x;
    state.anchorY = y;
  }
  // A press of the other button during a drag ends that drag for the host.
  endDrag(link, state);
  // Leaving the focused control re-sends its value, whatever the press hit.
  if (state.focusControl) applyControlValue(link, *state.focusControl, kResendValue);
  state.focusControl = hit;
  state.dragControl = hit;
  if (!hit) return true;
  if (editsParameter(*link.core, hit)) tell(link, HostNote::beginEdit, hit->paramIndex);
  callBack(link, *hit, message);
  return false;
}

bool movePointer(const EditorLink& link, PointerState& state, int32_t x, int32_t y,
                 float fineFactor) {
  GuiControl* control = state.dragControl;
  if (!control) return true;
  if (control->type != kKnob) return false;
  const PluginCore& core = *link.core;
  const ScaledRect r = scaledRect(*control, link.state->editorScale);
  // Upward is positive; the anchor follows the pointer so each move counts
  // from the one before.
  const int32_t dx = saturateToInt32(int64_t{x} - state.anchorX);
  const int32_t dy = saturateToInt32(int64_t{state.anchorY} - y);
  const float v = dragValue(currentValue(core, *control), dx, dy, fineFactor, r.range, r.w);
  control->value = v;
  applyControlValue(link, *control, v);
  // After the change is in and every hold released: a host may set or read
  // the parameter from within the call.
  if (editsParameter(core, control)) tell(link, HostNote::automate, control->paramIndex, v);
  state.anchorX = x;
  state.anchorY = y;
  return true;
}

bool releasePointer(const EditorLink& link, PointerState& state, uint32_t message) {
  GuiControl* control = state.dragControl;
  if (!control) return true;
  endDrag(link, state);
  callBack(link, *control, message);
  return false;
}

void abandonDrag(const EditorLink& link, PointerState& state) { endDrag(link, state); }

GuiControl* dropTarget(const PluginCore& core, const EditorState& state, int32_t x, int32_t y) {
  if (!core.controlCallback) return nullptr;
  for (GuiControl* c = state.controlList; c; c = c->next) {
    if ((c->style & styleCallback) && containsPoint(scaledRect(*c, state.editorScale), x, y))
      return c;
  }
  return nullptr;
}

void deliverDrop(const EditorLink& link, GuiControl& control) {
  callBack(link, control, kMessageDropFiles);
}

}  // namespace corvane
