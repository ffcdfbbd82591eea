/*
 * Keeps the editor's controls in a linked list, in the order they were added, and turns their
 * layout units into pixels. Hit testing scales each control afresh through scaledRect, so a new
 * editorScale applies without touching the list. A bound control's value comes from the parameter
 * cache, which addControl fills from the host; the others carry their own.
 */
#include "editor/gui_controls.h"

#include <limits>

#include "dsp/numeric.h"

namespace corvane {

namespace {

int32_t scaleUnits(int32_t units, float scale) {
  return truncToInt32(static_cast<float>(units) * scale);
}

int32_t atLeastOne(int32_t pixels) { return pixels == 0 ? 1 : pixels; }

int16_t toRectCoordinate(int32_t pixels) {
  // A plain cast would wrap, turning 40000 into -25536.
  if (pixels > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (pixels < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(pixels);
}

}  // namespace

bool isBound(const GuiControl& control) {
  return control.paramIndex >= 0 && control.paramIndex < kNumParameters;
}

float currentValue(const PluginCore& core, const GuiControl& control) {
  if (isBound(control) && core.paramCache) return core.paramCache[control.paramIndex];
  return control.value;
}

ScaledRect scaledRect(const GuiControl& control, float scale) {
  ScaledRect r{};
  r.x = scaleUnits(control.x, scale);
  r.y = scaleUnits(control.y, scale);
  r.w = atLeastOne(scaleUnits(control.width, scale));
  r.h = atLeastOne(scaleUnits(control.height, scale));
  // The font height lives in 8 bits; only its low byte survives the scaling.
  auto font = static_cast<int8_t>(static_cast<uint8_t>(scaleUnits(control.fontHeight, scale)));
  r.fontHeight = font == 0 ? int8_t{1} : font;
  // A range of 0 stays 0, which dragValue reads as three widths.
  r.range = scaleUnits(control.range, scale);
  return r;
}

void addControl(EditorState& state, PluginCore& core, EditorHost& host, GuiControl& control) {
  if (!state.controlList) {
    state.controlList = &control;
  } else {
    GuiControl* last = state.controlList;
    while (last->next) last = last->next;
    last->next = &control;
  }
  if (isBound(control)) {
    char scratch[kSettingTextSize] = {};
    // readValue takes its own hold on the engine, so addControl must not run inside a
    // HostReadScope; the text it writes is dropped.
    float value = host.readValue(control.paramIndex, scratch);
    if (core.paramCache) core.paramCache[control.paramIndex] = value;
  }
  control.changed = 1;
  // Ends the list here, so adding a control that is already in it would cut off those behind it.
  control.next = nullptr;
}

bool containsPoint(const ScaledRect& r, int32_t x, int32_t y) {
  // Widened so a rectangle near the int32 limits cannot overflow the sum.
  return x >= r.x && int64_t{x} <= int64_t{r.x} + r.w && y >= r.y &&
         int64_t{y} <= int64_t{r.y} + r.h;
}

GuiControl* hitTest(const EditorState& state, int32_t x, int32_t y) {
  // Edges count as inside, so where two controls touch, the earlier one in the list wins.
  for (GuiControl* c = state.controlList; c; c = c->next)
    if (containsPoint(scaledRect(*c, state.editorScale), x, y)) return c;
  return nullptr;
}

void markParameterControls(EditorState& state, int32_t paramIndex) {
  for (GuiControl* c = state.controlList; c; c = c->next)
    if (c->paramIndex == paramIndex) c->changed = 1;
}

vst::ERect editorRect(const EditorState& state) {
  vst::ERect rect{};
  rect.bottom = toRectCoordinate(scaleUnits(state.editorHeight, state.editorScale));
  rect.right = toRectCoordinate(scaleUnits(state.editorWidth, state.editorScale));
  return rect;
}

}  // namespace corvane
