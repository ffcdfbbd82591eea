/*
 * Chooses between repainting the whole panel and only the marked controls, then turns each control
 * into an ordered series of shape calls on the surface. paintPanel walks the control list;
 * drawControl scales one control, fetches its value and hands both to the knob or label drawing.
 * Later shapes cover earlier ones, so the order of the calls is part of the picture.
 */
#include "editor/panel_painting.h"

#include "dsp/numeric.h"
#include "dsp/parameters.h"
#include "editor/display_scale.h"

namespace corvane {

namespace {

// Takes 64 bits so that the sums of position and size in wipeBox cannot overflow before scaling.
int32_t scaleEdge(int64_t units, float scale) {
  return truncToInt32(static_cast<float>(units) * scale);
}

// The area a partial repaint wipes: the control's own edges scaled, which
// may be a pixel wider than its scaled rectangle.
Box wipeBox(const GuiControl& c, float scale) {
  // Each edge is truncated after the addition: x 5 and width 5 at scale 1.5 give edges 7 and 15, 8
  // pixels, where the width alone would scale to 7.
  return {scaleEdge(c.x, scale), scaleEdge(c.y, scale), scaleEdge(int64_t{c.x} + c.width, scale),
          scaleEdge(int64_t{c.y} + c.height, scale)};
}

// The arcs come first because the disc overlaps their inner edge; the pointer and the value text
// then go on top of the disc.
void drawKnob(const EditorState& state, EditorHost& host, PanelSurface& surface,
              const GuiControl& control, const ScaledRect& r, float v) {
  const KnobGeometry g = knobGeometry(r, v);
  surface.arc(g.track, g.penWidth, kTrackColour);
  if (g.hasValueArc) surface.arc(g.valueArc, g.penWidth, control.accentColour);
  drawCircleBody(surface, g.body, hairlineWidth(state.editorScale), state.frameColour,
                 control.fillColour);
  surface.line(g.pointer, g.penWidth, shadeColour(control.fillColour, kHighlightFactor));
  if (control.fontHeight == 0) return;
  char text[kSettingTextSize] = {};
  host.readValue(control.paramIndex, text);
  // Ends the text even if the host filled the whole buffer; readValue must still write no more
  // than kSettingTextSize bytes.
  text[kSettingTextSize - 1] = 0;
  surface.text(r, control.style, text, control.accentColour);
}

void drawLabel(const EditorState& state, PanelSurface& surface, const GuiControl& control,
               const ScaledRect& r) {
  surface.rectangle({r.x, r.y, r.x + r.w, r.y + r.h}, hairlineWidth(state.editorScale),
                    state.frameColour, control.fillColour);
  surface.text(r, control.style, control.text, control.accentColour);
}

}  // namespace

int32_t panelWidth(const EditorState& state) { return editorRect(state).right; }

int32_t panelHeight(const EditorState& state) { return editorRect(state).bottom; }

void paintPanel(EditorState& state, PluginCore& core, EditorHost& host, PanelSurface& surface) {
  if (state.fullRepaintCount != 0) {
    if (core.paramCache) {
      char scratch[kSettingTextSize] = {};
      // Runs before any drawing, since drawControl takes its values from the core. Only the
      // returned number is kept here; the text in scratch is dropped.
      for (int32_t i = 0; i < core.numParams && i < kNumParameters; ++i)
        core.paramCache[i] = host.readValue(i, scratch);
    }
    surface.rectangle({0, 0, panelWidth(state), panelHeight(state)},
                      hairlineWidth(state.editorScale), state.frameColour, state.backgroundColour);
    for (const GuiControl* c = state.controlList; c; c = c->next)
      if (c->type >= 0) drawControl(state, core, host, surface, *c);
    --state.fullRepaintCount;
    return;
  }
  for (GuiControl* c = state.controlList; c; c = c->next) {
    if (c->type < 0 || !c->changed) continue;
    // Frame and fill are both the background colour, so the wipe leaves no outline. It is needed
    // because a knob's shapes do not cover its whole box.
    surface.rectangle(wipeBox(*c, state.editorScale), 1, state.backgroundColour,
                      state.backgroundColour);
    drawControl(state, core, host, surface, *c);
    c->changed = 0;
  }
}

void drawControl(const EditorState& state, const PluginCore& core, EditorHost& host,
                 PanelSurface& surface, const GuiControl& control) {
  const ScaledRect r = scaledRect(control, state.editorScale);
  const float v = currentValue(core, control);
  if (control.type == kKnob)
    drawKnob(state, host, surface, control, r, v);
  else if (control.type == kLabel)
    drawLabel(state, surface, control, r);
}

void drawCircleBody(PanelSurface& surface, const Box& box, int32_t line, Colour frame,
                    Colour colour) {
  surface.ellipse(box, line, frame, colour);
  const CircleBodyGeometry g = circleBodyGeometry(box, line);
  // The rims follow the ellipse, whose fill would otherwise cover them. For a fill of 0x5555FF the
  // highlight is 0x6E6EFF: 85 x 1.3 truncates to 110, and red is capped at 255.
  surface.arc(g.highlight, line, shadeColour(colour, kHighlightFactor));
  surface.arc(g.shadow, line, shadeColour(colour, kShadowFactor));
}

}  // namespace corvane
