// The software painter's picture: pixels in memory and the shapes it draws
// into them with GDI's rules (boxes without their right and bottom edges,
// outlines inside them, wide lines and arcs with round ends), no smoothing,
// so that the panel looks as it does on Windows.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/editor_state.h"
#include "editor/knob_geometry.h"

namespace corvane {

// A pixel as 24-bit X11 images keep it: 0x00RRGGBB.
using Pixel = uint32_t;

// Rows from the top, width pixels each.
struct PixelCanvas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Pixel> pixels;
};

// The pixel of a GDI colour (0x00BBGGRR).
Pixel pixelOf(Colour colour);

// Makes the canvas width x height (negative sizes give an empty one), black.
void resizeCanvas(PixelCanvas& canvas, int32_t width, int32_t height);

// The pixel at (x, y); 0 outside the canvas.
Pixel pixelAt(const PixelCanvas& canvas, int32_t x, int32_t y);

// Mixes colour into the pixel at (x, y) by coverage 0..1; nothing outside.
void blendPixel(PixelCanvas& canvas, int32_t x, int32_t y, Colour colour, float coverage);

// A filled box with an outline line pixels wide inside its edges.
void drawRectangle(PixelCanvas& canvas, const Box& box, int32_t line, Colour frame, Colour fill);

// The ellipse inscribed in the box, filled, with an outline inside it.
void drawEllipse(PixelCanvas& canvas, const Box& box, int32_t line, Colour frame, Colour fill);

// An arc of the ellipse inscribed in the box, width pixels wide, running
// counter-clockwise from the direction of its start point to that of its end
// point (the same direction for both: the whole ellipse).
void drawArc(PixelCanvas& canvas, const ArcSegment& arc, int32_t width, Colour colour);

// A line width pixels wide between two pixels' centres.
void drawLine(PixelCanvas& canvas, const Line& line, int32_t width, Colour colour);

}  // namespace corvane
