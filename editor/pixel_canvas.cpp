/*
 * Rasterises boxes, ellipses, arcs and lines by testing each pixel's centre against continuous
 * geometry. A shape first cuts its reach to the canvas with spanOf, then walks the remaining rows
 * and stores through put, which checks no bounds and relies on that cut. Arcs and lines get their
 * round ends from distanceToSegment. blendPixel mixes instead of overwriting and checks its own
 * bounds. All indexing relies on resizeCanvas keeping the pixel count equal to width times height.
 */
#include "editor/pixel_canvas.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The pixels a shape may touch: its box grown by margin, cut to the canvas.
struct Span {
  int32_t left, top, right, bottom;  // right and bottom excluded
};

// Clamps before narrowing, so an edge beyond the int32_t range lands on a limit instead of
// wrapping.
int32_t clampTo(int64_t v, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, low, high));
}

// On a canvas 364 wide, left -3 and right 400 become 0 and 364. A box wholly outside collapses to
// an empty span, so the callers' loops do not run. The canvas sizes must not be negative, as
// std::clamp needs low <= high.
Span spanOf(const PixelCanvas& canvas, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  return {clampTo(left, 0, canvas.width), clampTo(top, 0, canvas.height),
          clampTo(right, 0, canvas.width), clampTo(bottom, 0, canvas.height)};
}

void put(PixelCanvas& canvas, int32_t x, int32_t y, Colour colour) {
  canvas
      .pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)] =
      pixelOf(colour);
}

// The ellipse a box holds, in continuous coordinates: pixel (x, y) covers
// x..x+1, so its centre is at x + 0.5.
struct Oval {
  double cx, cy, ra, rb;
};

// Edges 0 and 10 give centre 5 and radius 5. An inverted box gives a negative radius, which the
// drawing functions reject.
Oval ovalOf(const Box& b) {
  const auto left = static_cast<double>(b.left), top = static_cast<double>(b.top);
  const auto right = static_cast<double>(b.right), bottom = static_cast<double>(b.bottom);
  return {(left + right) / 2.0, (top + bottom) / 2.0, (right - left) / 2.0, (bottom - top) / 2.0};
}

// (dx/ra)^2 + (dy/rb)^2 for the pixel's centre: at most 1 inside.
double ovalMeasure(double dx, double dy, double ra, double rb) {
  const double u = dx / ra;
  const double v = dy / rb;
  return u * u + v * v;
}

// A direction's angle as a number from 0 to 4 that grows counter-clockwise
// (y up) like the angle itself: exact arithmetic, the same on every machine.
double pseudoAngle(double x, double y) {
  // Right, up, left and down give 0, 1, 2 and 3; (1, -1) gives 3 + 1/2 = 3.5. Only the order
  // matches the true angle, so use the results for comparison, not trigonometry.
  const double sum = std::fabs(x) + std::fabs(y);
  if (sum == 0.0) return 0.0;
  if (y >= 0.0) return x >= 0.0 ? y / sum : 1.0 + -x / sum;
  return x < 0.0 ? 2.0 + -y / sum : 3.0 + x / sum;
}

// The counter-clockwise way between two pseudo-angles, wrapped at 4: from 3.5 to 0.5 is -3 + 4 =
// 1.
double turn(double from, double to) {
  const double d = to - from;
  return d < 0.0 ? d + 4.0 : d;
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax;
  const double vy = by - ay;
  const double length2 = vx * vx + vy * vy;
  // A segment of no length takes t = 0, which makes this the distance to point a and avoids
  // dividing by zero.
  double t = length2 > 0.0 ? ((px - ax) * vx + (py - ay) * vy) / length2 : 0.0;
  // Holding t within the segment measures points past an end from that end, which rounds it.
  t = std::clamp(t, 0.0, 1.0);
  const double dx = px - (ax + t * vx);
  const double dy = py - (ay + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// Where the ray from the oval's centre towards (x, y) (y up) meets the path
// of radii ra, rb.
void pointOnPath(const Oval& o, double ra, double rb, double x, double y, double& px, double& py) {
  const double length = std::sqrt(x * x + y * y);
  if (length == 0.0 || ra <= 0.0 || rb <= 0.0) {
    px = o.cx;
    py = o.cy;
    return;
  }
  const double ux = x / length;
  const double uy = y / length;
  // For a unit direction the measure is 1 / r^2: with radii 4 and 2, straight up gives 1/4, so r =
  // 2.
  const double r = 1.0 / std::sqrt(ovalMeasure(ux, uy, ra, rb));
  px = o.cx + ux * r;
  // Subtracted because y points up here but down in the canvas.
  py = o.cy - uy * r;
}

uint32_t mix(uint32_t from, uint32_t to, float coverage) {
  // Works in float because to may be below from. The added 0.5 makes the final truncation round: 0
  // to 255 at 0.5 gives 128.
  const float v = static_cast<float>(from) +
                  (static_cast<float>(to) - static_cast<float>(from)) * coverage + 0.5f;
  return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

Pixel pixelOf(Colour colour) {
  // Swaps the red and blue bytes and drops the top one: 0x00112233 becomes 0x00332211.
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

void resizeCanvas(PixelCanvas& canvas, int32_t width, int32_t height) {
  canvas.width = std::max(width, 0);
  canvas.height = std::max(height, 0);
  // assign overwrites every element, so no old picture survives a resize.
  canvas.pixels.assign(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height), 0);
}

Pixel pixelAt(const PixelCanvas& canvas, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return 0;
  return canvas
      .pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) + static_cast<size_t>(x)];
}

void blendPixel(PixelCanvas& canvas, int32_t x, int32_t y, Colour colour, float coverage) {
  // Written as a negation so that a NaN coverage is turned away too.
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || !(coverage > 0.0f)) return;
  const float a = std::min(coverage, 1.0f);
  Pixel& p = canvas.pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.width) +
                           static_cast<size_t>(x)];
  const Pixel to = pixelOf(colour);
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= mix((p >> shift) & 0xFFu, (to >> shift) & 0xFFu, a) << shift;
  p = out;
}

void drawRectangle(PixelCanvas& canvas, const Box& box, int32_t line, Colour frame, Colour fill) {
  const Span s = spanOf(canvas, box.left, box.top, box.right, box.bottom);
  // A width below 1 still draws one pixel. Being 64-bit, it also keeps the edge sums below from
  // overflowing.
  const int64_t inner = std::max(line, 1);
  for (int32_t y = s.top; y < s.bottom; ++y)
    for (int32_t x = s.left; x < s.right; ++x) {
      const bool edge = x < box.left + inner || x >= box.right - inner || y < box.top + inner ||
                        y >= box.bottom - inner;
      put(canvas, x, y, edge ? frame : fill);
    }
}

void drawEllipse(PixelCanvas& canvas, const Box& box, int32_t line, Colour frame, Colour fill) {
  const Oval o = ovalOf(box);
  if (!(o.ra > 0.0) || !(o.rb > 0.0)) return;
  const double inset = std::max(line, 1);
  const double innerA = o.ra - inset;
  const double innerB = o.rb - inset;
  const Span s = spanOf(canvas, box.left, box.top, box.right, box.bottom);
  for (int32_t y = s.top; y < s.bottom; ++y)
    for (int32_t x = s.left; x < s.right; ++x) {
      const double dx = x + 0.5 - o.cx;
      const double dy = y + 0.5 - o.cy;
      // In a 4 x 4 box the corner pixel has dx = dy = -1.5, measure 1.125, and is left out.
      if (ovalMeasure(dx, dy, o.ra, o.rb) > 1.0) continue;
      // The radii are checked first because squaring would hide a negative one. An outline as
      // thick as a radius leaves no fill.
      const bool inside =
          innerA > 0.0 && innerB > 0.0 && ovalMeasure(dx, dy, innerA, innerB) <= 1.0;
      put(canvas, x, y, inside ? fill : frame);
    }
}

void drawArc(PixelCanvas& canvas, const ArcSegment& arc, int32_t width, Colour colour) {
  const Oval o = ovalOf(arc.box);
  // The path runs through the middle of the outermost pixels, as a one-pixel
  // arc in the same box would be drawn.
  const double ra = o.ra - 0.5;
  const double rb = o.rb - 0.5;
  // A box one pixel wide or high has a path radius of 0 and draws nothing.
  if (!(ra > 0.0) || !(rb > 0.0)) return;
  const double half = std::max(width, 1) / 2.0;
  const double sx = arc.start.x + 0.5 - o.cx, sy = o.cy - (arc.start.y + 0.5);
  const double ex = arc.end.x + 0.5 - o.cx, ey = o.cy - (arc.end.y + 0.5);
  const double from = pseudoAngle(sx, sy);
  // From right to up the sweep is 1, a quarter turn; 0 stands for the whole ellipse.
  const double sweep = turn(from, pseudoAngle(ex, ey));
  double capAx = 0, capAy = 0, capBx = 0, capBy = 0;
  pointOnPath(o, ra, rb, sx, sy, capAx, capAy);
  pointOnPath(o, ra, rb, ex, ey, capBx, capBy);
  // The stroke passes the box by up to half its width, so the scan is widened: width 3 gives 2 + 1
  // = 3.
  const auto reach = static_cast<int64_t>(std::ceil(half)) + 1;
  const Span s = spanOf(canvas, arc.box.left - reach, arc.box.top - reach, arc.box.right + reach,
                        arc.box.bottom + reach);
  for (int32_t y = s.top; y < s.bottom; ++y)
    for (int32_t x = s.left; x < s.right; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double dx = px - o.cx, dy = o.cy - py;
      bool on = false;
      const double measure = ovalMeasure(dx, dy, ra, rb);
      // The exact centre has measure 0 and no direction, and would divide by zero below.
      if (measure > 0.0 && (sweep == 0.0 || turn(from, pseudoAngle(dx, dy)) <= sweep)) {
        // Along the ray through the pixel, its distance from the path.
        const double length = std::sqrt(dx * dx + dy * dy);
        // length / sqrt(measure) is the path's radius along this ray. This equals the true
        // distance on a circle and approximates it on other ellipses.
        on = std::fabs(length * (1.0 - 1.0 / std::sqrt(measure))) <= half;
      }
      // Each cap is a segment of no length, hence a disc of radius half. A whole ellipse has no
      // ends to round.
      if (!on && sweep != 0.0)
        on = distanceToSegment(px, py, capAx, capAy, capAx, capAy) <= half ||
             distanceToSegment(px, py, capBx, capBy, capBx, capBy) <= half;
      if (on) put(canvas, x, y, colour);
    }
}

void drawLine(PixelCanvas& canvas, const Line& line, int32_t width, Colour colour) {
  const double half = std::max(width, 1) / 2.0;
  const double ax = line.from.x + 0.5, ay = line.from.y + 0.5;
  const double bx = line.to.x + 0.5, by = line.to.y + 0.5;
  const auto reach = static_cast<int64_t>(std::ceil(half)) + 1;
  // The extra 1 on the right and bottom is there because Span excludes those edges.
  const Span s = spanOf(canvas, int64_t{std::min(line.from.x, line.to.x)} - reach,
                        int64_t{std::min(line.from.y, line.to.y)} - reach,
                        int64_t{std::max(line.from.x, line.to.x)} + reach + 1,
                        int64_t{std::max(line.from.y, line.to.y)} + reach + 1);
  for (int32_t y = s.top; y < s.bottom; ++y)
    for (int32_t x = s.left; x < s.right; ++x)
      if (distanceToSegment(x + 0.5, y + 0.5, ax, ay, bx, by) <= half) put(canvas, x, y, colour);
}

}  // namespace corvane
