// The outlines of the panel font's letters: one entry per printable ASCII
// character, drawn on a grid where the baseline is y 0, capitals are 10 high,
// small letters 7, and descenders reach -3.
#pragma once

namespace corvane {

// width: the letter's extent from x 0 (the side bearings come on top).
// strokes: "M x,y" starts a stroke, "L x,y" draws a line to a point, and
// "A cx,cy,rx,ry,from,to" an arc of that ellipse from one angle to another in
// degrees (counter-clockwise when to is larger, y up), after which a line
// goes on from the arc's end.
struct GlyphOutline {
  float width;
  const char* strokes;
};

constexpr char kFirstGlyph = ' ';
constexpr char kLastGlyph = '~';
constexpr int kGlyphCount = kLastGlyph - kFirstGlyph + 1;

extern const GlyphOutline kGlyphOutlines[kGlyphCount];

}  // namespace corvane
