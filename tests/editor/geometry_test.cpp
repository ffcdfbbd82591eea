// Knob, disc and text geometry, scaling and colour shading.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/gui_controls.h"
#include "editor/knob_geometry.h"

namespace corvane {
namespace {

// The layout's first knob: 56 x 56 at (4, 24), centre (32, 52).
constexpr ScaledRect kKnob{4, 24, 56, 56, 16, 200};

GuiControl controlAt(int32_t x, int32_t y, int32_t w, int32_t h, int8_t font, int32_t range = 0) {
  GuiControl c{};
  c.range = range;
  c.x = x;
  c.y = y;
  c.width = w;
  c.height = h;
  c.fontHeight = font;
  return c;
}

TEST(ScaledRect, UnitScaleKeepsLayoutAndZeroSizesBecomeOnePixel) {
  ScaledRect r = scaledRect(controlAt(244, 24, 56, 56, 16, 200), 1.0f);
  EXPECT_EQ(r.x, 244);
  EXPECT_EQ(r.y, 24);
  EXPECT_EQ(r.w, 56);
  EXPECT_EQ(r.h, 56);
  EXPECT_EQ(r.fontHeight, 16);
  EXPECT_EQ(r.range, 200);

  ScaledRect empty = scaledRect(controlAt(10, 10, 0, 0, 0), 1.0f);
  EXPECT_EQ(empty.w, 1);
  EXPECT_EQ(empty.h, 1);
  EXPECT_EQ(empty.fontHeight, 1);
}

TEST(ScaledRect, OtherScalesTruncateAndTheFontKeepsEightBits) {
  ScaledRect half = scaledRect(controlAt(5, 7, 3, 1, 16), 0.5f);
  EXPECT_EQ(half.x, 2);
  EXPECT_EQ(half.y, 3);
  EXPECT_EQ(half.w, 1);
  EXPECT_EQ(half.h, 1);  // 0.5 truncates to 0, then becomes 1
  EXPECT_EQ(half.fontHeight, 8);
  // 100 x 3 = 300, whose low byte is 44.
  EXPECT_EQ(scaledRect(controlAt(0, 0, 1, 1, 100), 3.0f).fontHeight, 44);
  // 64 x 4 = 256: the low byte is 0, which becomes 1.
  EXPECT_EQ(scaledRect(controlAt(0, 0, 1, 1, 64), 4.0f).fontHeight, 1);
  // The travel scales with the rest, so a drag covers the same part of the
  // knob; 0 (three widths) stays 0.
  EXPECT_EQ(scaledRect(controlAt(0, 0, 56, 56, 16, 200), 1.5f).range, 300);
  EXPECT_EQ(scaledRect(controlAt(0, 0, 56, 56, 16, 200), 2.0f).range, 400);
  EXPECT_EQ(scaledRect(controlAt(0, 0, 56, 56, 16, 0), 2.0f).range, 0);
  // A non-finite scale must not be undefined behaviour.
  ScaledRect odd = scaledRect(controlAt(1, 1, 1, 1, 1), std::nanf(""));
  EXPECT_EQ(odd.x, 0);
  EXPECT_EQ(odd.w, 1);
}

TEST(KnobGeometry, LayoutKnobPenArcBoxBodyAndTrack) {
  KnobGeometry g = knobGeometry(kKnob, 0.5f);
  EXPECT_EQ(g.penWidth, 6);
  EXPECT_EQ(g.track.box, (Box{8, 28, 56, 76}));  // inset by pw/2 + 1 = 4
  EXPECT_EQ(g.valueArc.box, g.track.box);
  // 32 + 0.70710665 * 56 = 71.6, 52 + 0.57357657 * 56 = 84.1; 32 - 39.6, 52 + 39.6.
  EXPECT_EQ(g.track.start, (Point{71, 84}));
  EXPECT_EQ(g.track.end, (Point{-7, 91}));
  EXPECT_EQ(g.body, (Box{10, 30, 54, 74}));  // a 44-pixel disc inset by 6
}

TEST(KnobGeometry, PenWidthHasAFloorOfThree) {
  EXPECT_EQ(knobGeometry({0, 0, 20, 20, 1, 0}, 0.0f).penWidth, 3);  // 2.4 -> 3
  EXPECT_EQ(knobGeometry({0, 0, 100, 100, 1, 0}, 0.0f).penWidth, 12);
}

TEST(KnobGeometry, ValueArcAndPointerFollowTheValue) {
  // v = 0: the value point falls on the track's end, so no arc (a full
  // ellipse otherwise).
  KnobGeometry zero = knobGeometry(kKnob, 0.0f);
  EXPECT_FLOAT_EQ(zero.angleDegrees, 225.0f);
  EXPECT_FALSE(zero.hasValueArc);

  // v = 0.5: straight up, D = 56 above the centre; pointer from radius 25 to 19.
  KnobGeometry mid = knobGeometry(kKnob, 0.5f);
  EXPECT_FLOAT_EQ(mid.angleDegrees, 90.0f);
  EXPECT_TRUE(mid.hasValueArc);
  EXPECT_EQ(mid.valueArc.start.y, 52 - 56);
  EXPECT_NEAR(mid.valueArc.start.x, 32, 1);
  EXPECT_EQ(mid.valueArc.end, mid.track.end);
  EXPECT_EQ(mid.pointer.from.y, 52 - 25);
  EXPECT_EQ(mid.pointer.to.y, 52 - 19);
  EXPECT_NEAR(mid.pointer.from.x, 32, 1);
  EXPECT_NEAR(mid.pointer.to.x, 32, 1);

  // v = 1: -45 degrees, lower right, below the grey track's end at about -39.
  KnobGeometry full = knobGeometry(kKnob, 1.0f);
  EXPECT_FLOAT_EQ(full.angleDegrees, -45.0f);
  EXPECT_TRUE(full.hasValueArc);
  EXPECT_EQ(full.valueArc.start, (Point{71, 91}));
  EXPECT_GT(full.valueArc.start.y, full.track.start.y);
  // Pointer at -45: 25 and 19 times cos 45 right of and below the centre.
  EXPECT_EQ(full.pointer.from, (Point{32 + 17, 52 + 17}));
  EXPECT_EQ(full.pointer.to, (Point{32 + 13, 52 + 13}));
}

TEST(KnobGeometry, NotANumberValueStaysDefined) {
  KnobGeometry g = knobGeometry(kKnob, std::nanf(""));
  EXPECT_EQ(g.penWidth, 6);  // and no undefined conversion on the way
}

TEST(CircleBody, RimsOfTheLayoutKnobDisc) {
  // Box 10..54 x 30..74: d = 44, centre (32, 52).
  CircleBodyGeometry g = circleBodyGeometry({10, 30, 54, 74}, 1);
  EXPECT_EQ(g.highlight.box, (Box{11, 31, 53, 73}));
  EXPECT_EQ(g.shadow.box, g.highlight.box);
  EXPECT_EQ(g.highlight.start, (Point{63, 20}));  // 45 degrees
  EXPECT_EQ(g.highlight.end, (Point{-10, 63}));   // 195 degrees
  EXPECT_EQ(g.shadow.start, (Point{0, 83}));      // 225 degrees
  EXPECT_EQ(g.shadow.end, (Point{74, 40}));       // 15 degrees
  // Wider lines: the rims move inward so that they clear the outline.
  EXPECT_EQ(circleBodyGeometry({20, 60, 108, 148}, 2).highlight.box, (Box{23, 63, 105, 145}));
  EXPECT_EQ(circleBodyGeometry({20, 60, 108, 148}, 3).shadow.box, (Box{24, 64, 104, 144}));
}

TEST(ShadeColour, ScalesEachChannelTruncatesAndCaps) {
  struct Case {
    Colour colour;
    double factor;
    Colour expected;
  };
  const Case cases[] = {
      {0x5555FF, 1.3, 0x6E6EFF},  // 85 -> 110, 255 capped
      {0x5555FF, 0.8, 0x4444CC},  // 85 -> 68, 255 -> 204
      {0xAAAA55, 1.3, 0xDDDD6E},  // 170 -> 221
      {0x0A0A0A, 1.3, 0x0D0D0D},  // 10 -> 13 exactly
      {0x010203, 1.3, 0x010203},  // 1.3, 2.6, 3.9 truncate
      {0xFFFFFF, 1.3, 0xFFFFFF},   {0x000000, 1.3, 0x000000},
      {0xFF123456, 1.0, 0x123456},  // the byte above blue is not a channel
  };
  for (const Case& c : cases)
    EXPECT_EQ(shadeColour(c.colour, c.factor), c.expected) << std::hex << c.colour;
}

TEST(CentredText, HalvesTruncateTowardZero) {
  EXPECT_EQ(centredTextOrigin(4, 2, 236, 20, 100, 16), (Point{72, 4}));
  EXPECT_EQ(centredTextOrigin(0, 0, 10, 10, 3, 3), (Point{3, 3}));
  // Text wider than its box starts left of it: -5 / 2 is -2, not -3.
  EXPECT_EQ(centredTextOrigin(10, 10, 20, 4, 25, 9), (Point{8, 8}));
}

}  // namespace
}  // namespace corvane
