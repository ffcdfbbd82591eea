// The panel painted in software into a pixel canvas, for the editors that
// put pixels on screen themselves (X11's).
#pragma once

#include "editor/editor_host.h"
#include "editor/editor_state.h"
#include "editor/panel_painting.h"
#include "editor/pixel_canvas.h"
#include "engine/plugin_core.h"

namespace corvane {

// The panel's shapes drawn into a canvas, the text in the panel font.
class CanvasSurface final : public PanelSurface {
 public:
  explicit CanvasSurface(PixelCanvas& canvas) : canvas_(canvas) {}
  void rectangle(const Box& box, int32_t line, Colour frame, Colour fill) override;
  void ellipse(const Box& box, int32_t line, Colour frame, Colour fill) override;
  void arc(const ArcSegment& arc, int32_t width, Colour colour) override;
  void line(const Line& line, int32_t width, Colour colour) override;
  void text(const ScaledRect& box, uint32_t style, const char* text, Colour colour) override;

 private:
  PixelCanvas& canvas_;
};

// Brings the canvas up to date as a paint of the panel does (full or
// partial); a canvas not of the panel's size is made so and painted whole.
void paintCanvas(PixelCanvas& canvas, EditorState& state, PluginCore& core, EditorHost& host);

}  // namespace corvane
