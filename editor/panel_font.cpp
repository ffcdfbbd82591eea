#include "editor/panel_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/panel_font_glyphs.h"

namespace corvane {

namespace {

// The grid of the outlines: a cell of 16 units, the baseline 13.5 units from
// its top, so that at 16 pixels a stroke on a whole unit sits on a pixel's
// centre. Side bearings and stroke widths in the same units.
constexpr double kCellUnits = 16.0;
constexpr double kBaselineUnits = 13.5;
constexpr double kSideBearing = 1.3;
constexpr double kStroke = 1.35;
constexpr double kBoldStroke = 2.1;
constexpr double kBoldExtra = 0.7;
constexpr double kItalicSlant = 0.2;
constexpr double kUnderlineY = -1.6;
constexpr double kStrikeOutY = 3.5;
constexpr double kDegreesPerArcStep = 12.0;
constexpr double kPi = 3.14159265358979323846;

struct Segment {
  double x0, y0, x1, y1;
};

struct Glyph {
  double width = 0.0;
  std::vector<Segment> segments;
};

// Reads a number of the outline text; the text is ours, written with digits,
// a sign and a point only.
double readNumber(const char*& p) {
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  double value = 0.0;
  while (*p >= '0' && *p <= '9') value = value * 10.0 + (*p++ - '0');
  if (*p == '.') {
    double unit = 0.1;
    for (++p; *p >= '0' && *p <= '9'; ++p, unit /= 10.0) value += unit * (*p - '0');
  }
  if (*p == ',') ++p;
  return negative ? -value : value;
}

// Strokes need no joining: each segment is drawn with round ends.
void addArc(Glyph& glyph, double& penX, double& penY, const double (&a)[6]) {
  const double cx = a[0], cy = a[1], rx = a[2], ry = a[3], from = a[4], to = a[5];
  const int steps =
      std::max(2, static_cast<int>(std::ceil(std::fabs(to - from) / kDegreesPerArcStep)));
  double x = cx + rx * std::cos(from * kPi / 180.0);
  double y = cy + ry * std::sin(from * kPi / 180.0);
  for (int i = 1; i <= steps; ++i) {
    const double angle = (from + (to - from) * i / steps) * kPi / 180.0;
    const double nx = cx + rx * std::cos(angle);
    const double ny = cy + ry * std::sin(angle);
    glyph.segments.push_back({x, y, nx, ny});
    x = nx;
    y = ny;
  }
  penX = x;
  penY = y;
}

Glyph parseGlyph(const GlyphOutline& outline) {
  Glyph glyph;
  glyph.width = outline.width;
  double penX = 0.0, penY = 0.0;
  bool hasPen = false;
  for (const char* p = outline.strokes; *p;) {
    const char command = *p++;
    if (command == 'M' || command == 'L') {
      const double x = readNumber(p);
      const double y = readNumber(p);
      if (command == 'L' && hasPen) glyph.segments.push_back({penX, penY, x, y});
      penX = x;
      penY = y;
      hasPen = true;
    } else if (command == 'A') {
      double a[6];
      for (double& v : a) v = readNumber(p);
      addArc(glyph, penX, penY, a);
      hasPen = true;
    }
    while (*p == ' ') ++p;
  }
  // A stroke of one point (the dots) is a segment of no length.
  if (glyph.segments.empty() && hasPen) glyph.segments.push_back({penX, penY, penX, penY});
  return glyph;
}

const std::array<Glyph, kGlyphCount>& glyphs() {
  static const std::array<Glyph, kGlyphCount> table = [] {
    std::array<Glyph, kGlyphCount> parsed;
    for (size_t i = 0; i < parsed.size(); ++i) parsed[i] = parseGlyph(kGlyphOutlines[i]);
    return parsed;
  }();
  return table;
}

const Glyph& glyphFor(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code < static_cast<unsigned char>(kFirstGlyph) ||
      code > static_cast<unsigned char>(kLastGlyph))
    return glyphs()['?' - kFirstGlyph];
  return glyphs()[code - static_cast<unsigned char>(kFirstGlyph)];
}

double advanceOf(const Glyph& glyph, uint32_t style) {
  return glyph.width + 2.0 * kSideBearing + ((style & styleBold) ? kBoldExtra : 0.0);
}

// Text longer than this is not a panel's: the rest is not set.
constexpr size_t kMaxTextLength = 256;

double distanceToSegment(double px, double py, const Segment& s) {
  const double vx = s.x1 - s.x0, vy = s.y1 - s.y0;
  const double length2 = vx * vx + vy * vy;
  double t = length2 > 0.0 ? ((px - s.x0) * vx + (py - s.y0) * vy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = px - (s.x0 + t * vx), dy = py - (s.y0 + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// Smooths strokes of the given half width (in pixels) into the canvas.
void paintStrokes(PixelCanvas& canvas, const std::vector<Segment>& strokes, double half,
                  Colour colour) {
  if (strokes.empty()) return;
  double left = strokes[0].x0, right = left, top = strokes[0].y0, bottom = top;
  for (const Segment& s : strokes) {
    left = std::min({left, s.x0, s.x1});
    right = std::max({right, s.x0, s.x1});
    top = std::min({top, s.y0, s.y1});
    bottom = std::max({bottom, s.y0, s.y1});
  }
  const double reach = half + 1.0;
  const auto width = static_cast<double>(canvas.width);
  const auto height = static_cast<double>(canvas.height);
  const auto x0 = static_cast<int32_t>(std::clamp(std::floor(left - reach), 0.0, width));
  const auto x1 = static_cast<int32_t>(std::clamp(std::ceil(right + reach), 0.0, width));
  const auto y0 = static_cast<int32_t>(std::clamp(std::floor(top - reach), 0.0, height));
  const auto y1 = static_cast<int32_t>(std::clamp(std::ceil(bottom + reach), 0.0, height));
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      double nearest = reach;
      for (const Segment& s : strokes)
        nearest = std::min(nearest, distanceToSegment(x + 0.5, y + 0.5, s));
      // A pixel is covered by the part of it within the stroke.
      const double coverage = half + 0.5 - nearest;
      if (coverage > 0.0)
        blendPixel(canvas, x, y, colour, static_cast<float>(std::min(coverage, 1.0)));
    }
}

}  // namespace

int32_t textWidth(const char* text, int32_t height, uint32_t style) {
  if (!text || height <= 0) return 0;
  const double unit = height / kCellUnits;
  double pen = 0.0;
  const size_t length = strnlen(text, kMaxTextLength);
  for (size_t i = 0; i < length; ++i) pen += std::round(advanceOf(glyphFor(text[i]), style) * unit);
  return static_cast<int32_t>(pen);
}

void drawText(PixelCanvas& canvas, int32_t x, int32_t y, int32_t height, uint32_t style,
              const char* text, Colour colour) {
  if (!text || height <= 0) return;
  const double unit = height / kCellUnits;
  const double half = ((style & styleBold) ? kBoldStroke : kStroke) * unit / 2.0;
  const double slant = (style & styleItalic) ? kItalicSlant : 0.0;
  const double baseline = y + kBaselineUnits * unit;
  std::vector<Segment> strokes;
  // Each letter starts on a whole pixel, so that its stems fall alike in
  // every word; each is smoothed on its own, over the few pixels it covers.
  double pen = x;
  const size_t length = strnlen(text, kMaxTextLength);
  for (size_t i = 0; i < length; ++i) {
    const Glyph& glyph = glyphFor(text[i]);
    const double origin = pen + kSideBearing * unit;
    strokes.clear();
    for (const Segment& s : glyph.segments)
      strokes.push_back({origin + (s.x0 + slant * s.y0) * unit, baseline - s.y0 * unit,
                         origin + (s.x1 + slant * s.y1) * unit, baseline - s.y1 * unit});
    paintStrokes(canvas, strokes, half, colour);
    pen += std::round(advanceOf(glyph, style) * unit);
  }
  strokes.clear();
  if ((style & styleUnderline) && pen > x)
    strokes.push_back(
        {double(x), baseline - kUnderlineY * unit, pen, baseline - kUnderlineY * unit});
  if ((style & styleStrikeOut) && pen > x)
    strokes.push_back(
        {double(x), baseline - kStrikeOutY * unit, pen, baseline - kStrikeOutY * unit});
  paintStrokes(canvas, strokes, half, colour);
}

}  // namespace corvane
