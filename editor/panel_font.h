// The panel's own lettering for the software painter: a stroke font drawn
// from line and arc data in the code, so that the text needs no font file on
// the machine and stays sharp at every size.
#pragma once

#include <cstdint>

#include "editor/editor_state.h"
#include "editor/pixel_canvas.h"

namespace corvane {

// The width in pixels of text set in a font whose cell (ascent and descent,
// as GDI's font height) is height pixels, in the style bits' weight.
int32_t textWidth(const char* text, int32_t height, uint32_t style);

// Sets text with the top of its cell at y and its first letter at x,
// smoothed over the pixels already there; bytes outside printable ASCII show
// as '?'. Bold, italic, underline and strike-out follow the style bits.
void drawText(PixelCanvas& canvas, int32_t x, int32_t y, int32_t height, uint32_t style,
              const char* text, Colour colour);

}  // namespace corvane
