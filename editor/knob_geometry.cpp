#include "editor/knob_geometry.h"

#include <cmath>

#include "dsp/numeric.h"
#include "dsp/single_math.h"

namespace corvane {

namespace {

constexpr int32_t kMinPenWidth = 3;
constexpr float kPenWidthRatio = 0.12f;
constexpr float kDegreesToRadians = static_cast<float>(kPi / 180.0);
constexpr float kMinimumAngle = 225.0f;  // degrees; the value arc sweeps 270 from here
constexpr float kSweep = 270.0f;
// Track end points as fractions of the knob's diameter: the lower right
// (about -39 degrees) and the lower left (225 degrees). These and the rim
// figures below are the panel's own, a few units in the last place off the
// exact sines and cosines; kept so that every pixel stays where it is.
constexpr float kTrackStartX = 0.70710665f;
constexpr float kTrackStartY = 0.57357657f;
constexpr float kTrackEndX = 0.7071068f;
constexpr float kTrackEndY = 0.7071067f;
constexpr float kPointerOuter = 0.5f;
constexpr float kPointerInsetPens = 1.5f;
// Rim arcs of the disc: the highlight from 45 to 195 degrees, the shadow from
// 225 to 15 degrees.
constexpr float kRimDiagonal = 0.70710677f;
constexpr float kRimCos15 = 0.9659258f;
constexpr float kRimSin15 = 0.25881907f;
constexpr float kRimSin15Shadow = 0.25881904f;

Point at(int32_t cx, int32_t cy, float dx, float dy) {
  return {truncToInt32(static_cast<float>(cx) + dx), truncToInt32(static_cast<float>(cy) + dy)};
}

int32_t shadeChannel(uint32_t channel, double factor) {
  int32_t v = truncToInt32(static_cast<double>(channel) * factor);
  if (v > 255) return 255;
  return v < 0 ? 0 : v;
}

}  // namespace

Colour shadeColour(Colour colour, double factor) {
  uint32_t r = static_cast<uint32_t>(shadeChannel(colour & 0xFF, factor));
  uint32_t g = static_cast<uint32_t>(shadeChannel((colour >> 8) & 0xFF, factor));
  uint32_t b = static_cast<uint32_t>(shadeChannel((colour >> 16) & 0xFF, factor));
  return r | (g << 8) | (b << 16);
}

KnobGeometry knobGeometry(const ScaledRect& r, float v) {
  KnobGeometry g{};
  const int32_t half = r.w / 2;
  const int32_t cx = r.x + half;
  const int32_t cy = r.y + half;
  const float d = static_cast<float>(r.w);

  g.penWidth = truncToInt32(kPenWidthRatio * d);
  if (g.penWidth < kMinPenWidth) g.penWidth = kMinPenWidth;
  const int32_t pw = g.penWidth;
  const int32_t inset = pw / 2 + 1;
  const Box arcBox{r.x + inset, r.y + inset, r.x + r.w - inset, r.y + r.h - inset};

  g.track.box = arcBox;
  g.track.start = at(cx, cy, kTrackStartX * d, kTrackStartY * d);
  g.track.end = at(cx, cy, -kTrackEndX * d, kTrackEndY * d);

  g.angleDegrees = kMinimumAngle - kSweep * v;
  const float radians = g.angleDegrees * kDegreesToRadians;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const Point valuePoint = at(cx, cy, d * c, -(d * s));
  g.hasValueArc = !(valuePoint == g.track.end);
  g.valueArc = {arcBox, valuePoint, g.track.end};

  g.body = {r.x + pw, r.y + pw, r.x + r.w - pw, r.y + r.w - pw};

  const float outer = kPointerOuter * static_cast<float>(r.w - pw);
  const float inner = static_cast<float>(half) - kPointerInsetPens * static_cast<float>(pw);
  g.pointer.from = at(cx, cy, outer * c, -(outer * s));
  g.pointer.to = at(cx, cy, inner * c, -(inner * s));
  return g;
}

CircleBodyGeometry circleBodyGeometry(const Box& box, int32_t line) {
  CircleBodyGeometry g{};
  const int32_t c = (box.right - box.left) / 2;
  const int32_t cx = box.left + c;
  const int32_t cy = box.top + c;
  const float d = static_cast<float>(box.right - box.left);
  // A rim line is centred on its arc: it runs just inside the outline.
  const int32_t inset = line + line / 2;
  const Box rim{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
  g.highlight = {rim, at(cx, cy, kRimDiagonal * d, -(kRimDiagonal * d)),
                 at(cx, cy, -(kRimCos15 * d), kRimSin15 * d)};
  g.shadow = {rim, at(cx, cy, -(kTrackEndX * d), kTrackEndY * d),
              at(cx, cy, kRimCos15 * d, -(kRimSin15Shadow * d))};
  return g;
}

Point centredTextOrigin(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textWidth,
                        int32_t textHeight) {
  return {x + (width - textWidth) / 2, y + (height - textHeight) / 2};
}

}  // namespace corvane
