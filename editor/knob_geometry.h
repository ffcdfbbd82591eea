// Where the painter puts things: knob arcs, body, pointer, the raised-disc
// rims, centred text and colour shading. Pure arithmetic, so the picture's
// geometry is tested without a window.
#pragma once

#include <cstdint>

#include "editor/gui_controls.h"
#include "engine/plugin_core.h"

namespace corvane {

struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};

// A GDI box: left, top, right, bottom.
struct Box {
  int32_t left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

// An arc in a box, running counter-clockwise from start to end (GDI's rule).
struct ArcSegment {
  Box box;
  Point start, end;
};

struct Line {
  Point from, to;
};

struct KnobGeometry {
  int32_t penWidth;
  ArcSegment track;     // the grey scale
  bool hasValueArc;     // false when value and minimum meet (a full ellipse otherwise)
  ArcSegment valueArc;  // from the value down to the minimum
  Box body;             // the raised disc
  Line pointer;
  float angleDegrees;  // 225 at the minimum, -45 at the maximum
};

struct CircleBodyGeometry {
  ArcSegment highlight;  // upper-left rim
  ArcSegment shadow;     // lower-right rim
};

// Shading is worked in double precision so that a channel whose product is a
// whole number (170 x 1.3 = 221) is not cut one below it.
constexpr double kHighlightFactor = 1.3;
constexpr double kShadowFactor = 0.8;

// Scales each of red, green and blue, truncating and capping at 255.
Colour shadeColour(Colour colour, double factor);

// A knob's pen width, arcs, body and pointer for value v in its pixel box.
KnobGeometry knobGeometry(const ScaledRect& r, float v);

// The two rims of a raised disc drawn in the given box with an outline and
// rims line pixels wide.
CircleBodyGeometry circleBodyGeometry(const Box& box, int32_t line);

// Top-left corner for text of the given extent centred in a box.
Point centredTextOrigin(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textWidth,
                        int32_t textHeight);

}  // namespace corvane
