// GDI painting of the editor into its back buffer. Every pen, brush and font
// is created just before it is selected and deleted when the next one
// replaces it, so nothing created outlives a paint.
#include <cstring>

#include "dsp/numeric.h"
#include "editor/gui_controls.h"
#include "editor/knob_geometry.h"
#include "editor/quv_gui.h"

namespace corvane {

namespace {

constexpr COLORREF kTrackColour = 0x555555;
constexpr int kBaseFontHeight = 10;
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

// Selects an object this paint created and deletes the one it replaces: after
// paintEditor's first selections that is always one of ours.
void replaceObject(HDC dc, HGDIOBJ object) {
  HGDIOBJ previous = SelectObject(dc, object);
  if (previous) DeleteObject(previous);
}

void selectPen(HDC dc, int width, COLORREF colour) {
  replaceObject(dc, CreatePen(PS_SOLID, width, colour));
}

void selectBrush(HDC dc, COLORREF colour) { replaceObject(dc, CreateSolidBrush(colour)); }

void drawArc(HDC dc, const ArcSegment& a) {
  ::Arc(dc, a.box.left, a.box.top, a.box.right, a.box.bottom, a.start.x, a.start.y, a.end.x,
        a.end.y);
}

int32_t scaleEdge(int64_t units, float scale) {
  return truncToInt32(static_cast<float>(units) * scale);
}

void drawKnob(quvGui& editor, HDC dc, const GuiControl& control, const ScaledRect& r, float v) {
  const KnobGeometry g = knobGeometry(r, v);
  selectPen(dc, g.penWidth, kTrackColour);
  drawArc(dc, g.track);
  if (g.hasValueArc) {
    selectPen(dc, g.penWidth, control.accentColour);
    drawArc(dc, g.valueArc);
  }
  drawCircleBody(dc, editor.state->frameColour, g.body.left, g.body.top, g.body.right,
                 g.body.bottom, control.fillColour);
  selectPen(dc, g.penWidth, shadeColour(control.fillColour, kHighlightFactor));
  MoveToEx(dc, g.pointer.from.x, g.pointer.from.y, nullptr);
  LineTo(dc, g.pointer.to.x, g.pointer.to.y);
  if (control.fontHeight == 0) return;
  replaceObject(dc, makeControlFont(r.fontHeight, control.style));
  char text[kParameterTextSize] = {};
  editor.host->readValue(control.paramIndex, text);
  text[kParameterTextSize - 1] = 0;
  drawCentredText(dc, r.x, r.y, r.w, r.h, text, control.accentColour);
}

void drawLabel(quvGui& editor, HDC dc, const GuiControl& control, const ScaledRect& r) {
  selectPen(dc, 1, editor.state->frameColour);
  selectBrush(dc, control.fillColour);
  Rectangle(dc, r.x, r.y, r.x + r.w, r.y + r.h);
  replaceObject(dc, makeControlFont(r.fontHeight, control.style));
  drawCentredText(dc, r.x, r.y, r.w, r.h, control.text, control.accentColour);
}

void renderBackBuffer(quvGui& editor, HDC dc, int32_t width, int32_t height) {
  PluginCore& core = *editor.core;
  EditorState& state = *editor.state;
  const float scale = state.editorScale;
  HGDIOBJ keptPen = SelectObject(dc, CreatePen(PS_SOLID, 1, state.frameColour));
  HGDIOBJ keptBrush = SelectObject(dc, CreateSolidBrush(state.backgroundColour));
  HGDIOBJ keptFont = SelectObject(
      dc, CreateFontA(kBaseFontHeight, 0, 0, 0, kNormalWeight, 0, 0, 0, 0, 0, 0, 0, 0, nullptr));

  if (state.fullRepaintCount != 0) {
    if (core.paramCache) {
      char scratch[kParameterTextSize] = {};
      for (int32_t i = 0; i < core.numParams && i < kNumParameters; ++i)
        core.paramCache[i] = editor.host->readValue(i, scratch);
    }
    Rectangle(dc, 0, 0, width, height);
    for (const GuiControl* c = state.controlList; c; c = c->next)
      if (c->type >= 0) drawControl(editor, dc, *c);
    --state.fullRepaintCount;
  } else {
    for (GuiControl* c = state.controlList; c; c = c->next) {
      if (c->type < 0 || !c->changed) continue;
      selectPen(dc, 1, state.backgroundColour);
      selectBrush(dc, state.backgroundColour);
      Rectangle(dc, scaleEdge(c->x, scale), scaleEdge(c->y, scale),
                scaleEdge(int64_t{c->x} + c->width, scale),
                scaleEdge(int64_t{c->y} + c->height, scale));
      drawControl(editor, dc, *c);
      c->changed = 0;
    }
  }

  // A kept object is null only when its selection failed; then what is
  // selected now is still the DC's own and must stay.
  if (keptPen) DeleteObject(SelectObject(dc, keptPen));
  if (keptBrush) DeleteObject(SelectObject(dc, keptBrush));
  if (keptFont) DeleteObject(SelectObject(dc, keptFont));
}

}  // namespace

void paintEditor(quvGui& editor, HWND window, HDC target) {
  const EditorState& state = *editor.state;
  const int32_t width = truncToInt32(static_cast<float>(state.editorWidth) * state.editorScale);
  const int32_t height = truncToInt32(static_cast<float>(state.editorHeight) * state.editorScale);
  while (!editor.host->ready()) Sleep(1);
  if (editor.backDc) renderBackBuffer(editor, editor.backDc, width, height);

  if (target) {
    if (editor.backDc) BitBlt(target, 0, 0, width, height, editor.backDc, 0, 0, SRCCOPY);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (dc && editor.backDc) BitBlt(dc, 0, 0, width, height, editor.backDc, 0, 0, SRCCOPY);
  EndPaint(window, &ps);
}

void drawControl(quvGui& editor, HDC dc, const GuiControl& control) {
  const ScaledRect r = scaledRect(control, editor.state->editorScale);
  const float v = currentValue(*editor.core, control);
  if (control.type == kKnob)
    drawKnob(editor, dc, control, r, v);
  else if (control.type == kLabel)
    drawLabel(editor, dc, control, r);
}

void drawCentredText(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, const char* text,
                     COLORREF colour) {
  if (!text || !text[0]) return;
  const int length = static_cast<int>(strnlen(text, 4096));
  SetTextColor(dc, colour);
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, length, &extent);
  const Point origin = centredTextOrigin(x, y, width, height, extent.cx, extent.cy);
  TextOutA(dc, origin.x, origin.y, text, length);
}

HFONT makeControlFont(int32_t height, uint32_t style) {
  return CreateFontA(height, 0, 0, 0, (style & styleBold) ? kBoldWeight : kNormalWeight,
                     (style & styleItalic) ? 1 : 0, (style & styleUnderline) ? 1 : 0,
                     (style & styleStrikeOut) ? 1 : 0, 0, 0, 0, 0, 0, nullptr);
}

void drawCircleBody(HDC dc, COLORREF frame, int32_t left, int32_t top, int32_t right,
                    int32_t bottom, COLORREF colour) {
  selectPen(dc, 1, frame);
  selectBrush(dc, colour);
  Ellipse(dc, left, top, right, bottom);
  const CircleBodyGeometry g = circleBodyGeometry({left, top, right, bottom});
  selectPen(dc, 1, shadeColour(colour, kHighlightFactor));
  drawArc(dc, g.highlight);
  selectPen(dc, 1, shadeColour(colour, kShadowFactor));
  drawArc(dc, g.shadow);
}

}  // namespace corvane
