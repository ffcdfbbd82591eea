// How the panel is drawn, written once for every painter: what a full and a
// partial repaint draw, and the shapes of each control in their order. A
// painter supplies the shapes: GDI on Windows, a pixel buffer on X11.
#pragma once

#include <cstdint>

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "editor/gui_controls.h"
#include "editor/knob_geometry.h"
#include "engine/plugin_core.h"

namespace corvane {

// The colour of a knob's grey scale.
constexpr Colour kTrackColour = 0x555555;

// The shapes the panel is made of, with GDI's rules: boxes exclude their right
// and bottom edges, outlines lie inside them, wide lines and arcs have round
// ends.
class PanelSurface {
 public:
  // An outline of the given width around a filled box.
  virtual void rectangle(const Box& box, int32_t line, Colour frame, Colour fill) = 0;
  // The ellipse inscribed in the box, outlined and filled.
  virtual void ellipse(const Box& box, int32_t line, Colour frame, Colour fill) = 0;
  // An arc of the ellipse in its box, counter-clockwise from the direction of
  // its start point to that of its end point.
  virtual void arc(const ArcSegment& arc, int32_t width, Colour colour) = 0;
  virtual void line(const Line& line, int32_t width, Colour colour) = 0;
  // Text centred in the box, box.fontHeight pixels high, in the style bits'
  // font; null or empty text draws nothing.
  virtual void text(const ScaledRect& box, uint32_t style, const char* text, Colour colour) = 0;

 protected:
  ~PanelSurface() = default;
};

// The panel's size in pixels at the editor's scale.
int32_t panelWidth(const EditorState& state);
int32_t panelHeight(const EditorState& state);

// Brings the picture up to date: while full repaints are owed, the values
// are read afresh into the parameter cache and everything is drawn (one
// repaint fewer owed; the marks stay); otherwise each marked control is wiped,
// drawn and unmarked.
void paintPanel(EditorState& state, PluginCore& core, EditorHost& host, PanelSurface& surface);

// One control at its scaled place and its current value; types other than
// knob and label draw nothing.
void drawControl(const EditorState& state, const PluginCore& core, EditorHost& host,
                 PanelSurface& surface, const GuiControl& control);

// A raised disc in the box: outline, fill, highlight and shadow rims.
void drawCircleBody(PanelSurface& surface, const Box& box, int32_t line, Colour frame,
                    Colour colour);

}  // namespace corvane
