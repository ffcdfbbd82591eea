/*
 * Carries the panel's drawing calls over to a pixel canvas: paintCanvas fits the canvas to the
 * panel, wraps it in a CanvasSurface and passes that to paintPanel.
 */
#include "editor/software_painter.h"

#include "editor/knob_geometry.h"
#include "editor/panel_font.h"

namespace corvane {

void CanvasSurface::rectangle(const Box& box, int32_t line, Colour frame, Colour fill) {
  drawRectangle(canvas_, box, line, frame, fill);
}

void CanvasSurface::ellipse(const Box& box, int32_t line, Colour frame, Colour fill) {
  drawEllipse(canvas_, box, line, frame, fill);
}

void CanvasSurface::arc(const ArcSegment& arc, int32_t width, Colour colour) {
  drawArc(canvas_, arc, width, colour);
}

void CanvasSurface::line(const Line& line, int32_t width, Colour colour) {
  drawLine(canvas_, line, width, colour);
}

void CanvasSurface::text(const ScaledRect& box, uint32_t style, const char* text, Colour colour) {
  if (!text || !text[0]) return;
  const int32_t height = box.fontHeight;
  // Measured with the same height and style as drawText gets below; a mismatch would put the text
  // off centre.
  const Point origin =
      centredTextOrigin(box.x, box.y, box.w, box.h, textWidth(text, height, style), height);
  drawText(canvas_, origin.x, origin.y, height, style, text, colour);
}

void paintCanvas(PixelCanvas& canvas, EditorState& state, PluginCore& core, EditorHost& host) {
  const int32_t width = panelWidth(state);
  const int32_t height = panelHeight(state);
  if (canvas.width != width || canvas.height != height) {
    resizeCanvas(canvas, width, height);
    // The resize blanked the picture, so a full repaint must be pending before paintPanel runs. A
    // count already above zero is kept.
    if (state.fullRepaintCount == 0) state.fullRepaintCount = 1;
  }
  CanvasSurface surface(canvas);
  paintPanel(state, core, host, surface);
}

}  // namespace corvane
