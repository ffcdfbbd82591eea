// The software painter: its shapes with GDI's rules, the panel font, and the
// panel it paints checked at the same points as the Windows picture.
#include "editor/software_painter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core_fixture.h"
#include "editor/panel_font.h"
#include "panel_points.h"

namespace corvane {
namespace {

constexpr Colour kInk = 0x102030;
constexpr Colour kPaper = 0xF0E0D0;

PixelCanvas canvasOf(int32_t w, int32_t h) {
  PixelCanvas c;
  resizeCanvas(c, w, h);
  return c;
}

// The canvas as the panel checks read a picture: GDI's colour order.
struct CanvasPicture {
  const PixelCanvas& canvas;
  int width, height;
  uint32_t at(int x, int y) const {
    const Pixel p = pixelAt(canvas, x, y);
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
};

CanvasPicture pictureOf(const PixelCanvas& c) { return {c, c.width, c.height}; }

TEST(PixelCanvas, ColoursAndSmoothing) {
  EXPECT_EQ(pixelOf(0x5555FF), 0xFF5555u);  // GDI's 0x00BBGGRR to 0x00RRGGBB
  EXPECT_EQ(pixelOf(0xFF123456), 0x563412u);
  PixelCanvas c = canvasOf(4, 2);
  blendPixel(c, 0, 0, 0xFFFFFF, 0.5f);
  EXPECT_EQ(pixelAt(c, 0, 0), 0x808080u);
  blendPixel(c, 1, 0, 0xFFFFFF, 1.5f);  // capped at full cover
  EXPECT_EQ(pixelAt(c, 1, 0), 0xFFFFFFu);
  blendPixel(c, 2, 0, 0xFFFFFF, std::nanf(""));
  blendPixel(c, 3, 0, 0xFFFFFF, 0.0f);
  blendPixel(c, -1, 0, 0xFFFFFF, 1.0f);  // outside: nothing, no fault
  blendPixel(c, 0, 2, 0xFFFFFF, 1.0f);
  EXPECT_EQ(pixelAt(c, 2, 0), 0u);
  EXPECT_EQ(pixelAt(c, 3, 0), 0u);
  EXPECT_EQ(pixelAt(c, 9, 9), 0u);
  PixelCanvas none = canvasOf(-3, 5);
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(none.pixels.empty());
}

TEST(PixelCanvas, RectangleExcludesRightAndBottomAndOutlinesInside) {
  PixelCanvas c = canvasOf(12, 12);
  drawRectangle(c, {2, 3, 9, 8}, 1, kInk, kPaper);
  const struct {
    int x, y;
    Pixel expected;
  } one[] = {{2, 3, pixelOf(kInk)},   {8, 7, pixelOf(kInk)},  {9, 7, 0}, {8, 8, 0}, {1, 3, 0},
             {3, 4, pixelOf(kPaper)}, {7, 6, pixelOf(kPaper)}};
  for (const auto& p : one) EXPECT_EQ(pixelAt(c, p.x, p.y), p.expected) << p.x << "," << p.y;
  drawRectangle(c, {2, 3, 9, 8}, 2, kInk, kPaper);
  EXPECT_EQ(pixelAt(c, 3, 4), pixelOf(kInk));
  EXPECT_EQ(pixelAt(c, 4, 5), pixelOf(kPaper));
  // Empty and enormous boxes: nothing, or the canvas cut out of them.
  PixelCanvas d = canvasOf(4, 4);
  drawRectangle(d, {3, 3, 3, 9}, 1, kInk, kPaper);
  EXPECT_EQ(pixelAt(d, 3, 3), 0u);
  drawRectangle(d, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1, kInk, kPaper);
  EXPECT_EQ(pixelAt(d, 0, 0), pixelOf(kPaper));
  EXPECT_EQ(pixelAt(d, 3, 3), pixelOf(kPaper));
}

TEST(PixelCanvas, EllipseFillsInsideItsOutline) {
  PixelCanvas c = canvasOf(10, 10);
  drawEllipse(c, {0, 0, 10, 10}, 1, kInk, kPaper);
  EXPECT_EQ(pixelAt(c, 5, 5), pixelOf(kPaper));
  EXPECT_EQ(pixelAt(c, 0, 5), pixelOf(kInk));
  EXPECT_EQ(pixelAt(c, 5, 9), pixelOf(kInk));
  EXPECT_EQ(pixelAt(c, 1, 5), pixelOf(kPaper));
  EXPECT_EQ(pixelAt(c, 0, 0), 0u);                               // the box's corner lies outside
  drawEllipse(c, {INT32_MIN, 0, INT32_MAX, 10}, 1, kInk, kInk);  // no fault
}

TEST(PixelCanvas, ArcsRunCounterClockwiseWithRoundEnds) {
  // A ring of radius 9.5 in a 20-pixel box around (10, 10); directions by
  // points far out.
  const Point east{40, 10}, north{10, -20}, west{-20, 10};
  const struct {
    Point at;
    const char* where;
  } ring[] = {{{16, 3}, "45 degrees"},
              {{3, 3}, "135 degrees"},
              {{3, 16}, "225 degrees"},
              {{16, 16}, "315 degrees"}};
  const struct {
    Point from, to;
    bool drawn[4];
  } cases[] = {
      {east, north, {true, false, false, false}},
      {north, east, {false, true, true, true}},  // the long way round
      {west, west, {true, true, true, true}},    // one direction: the whole ellipse
  };
  for (const auto& c : cases) {
    PixelCanvas canvas = canvasOf(20, 20);
    drawArc(canvas, {{0, 0, 20, 20}, c.from, c.to}, 3, kInk);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(pixelAt(canvas, ring[i].at.x, ring[i].at.y) == pixelOf(kInk), c.drawn[i])
          << ring[i].where << " from " << c.from.x << "," << c.from.y;
    EXPECT_EQ(pixelAt(canvas, 10, 10), 0u);  // the centre stays clear
  }
  // The quarter's ends are round: a pixel just past the end of the path at 90
  // degrees but within half the width of it is drawn.
  PixelCanvas canvas = canvasOf(20, 20);
  drawArc(canvas, {{0, 0, 20, 20}, east, north}, 5, kInk);
  EXPECT_EQ(pixelAt(canvas, 9, 0), pixelOf(kInk));
  EXPECT_EQ(pixelAt(canvas, 6, 1), 0u);
}

TEST(PixelCanvas, LinesHaveRoundEnds) {
  PixelCanvas c = canvasOf(12, 6);
  drawLine(c, {{2, 2}, {8, 2}}, 3, kInk);
  const struct {
    int x, y;
    bool drawn;
  } cases[] = {{2, 2, true}, {8, 2, true},  {5, 1, true}, {5, 3, true},   {5, 0, false},
               {1, 2, true}, {0, 2, false}, {9, 2, true}, {10, 2, false}, {1, 0, false}};
  for (const auto& p : cases)
    EXPECT_EQ(pixelAt(c, p.x, p.y) == pixelOf(kInk), p.drawn) << p.x << "," << p.y;
  drawLine(c, {{INT32_MIN, 0}, {INT32_MAX, 0}}, 1, kInk);  // clipped, no fault
  EXPECT_EQ(pixelAt(c, 11, 0), pixelOf(kInk));
}

TEST(PanelFont, WidthsAddUpAndFollowHeightAndWeight) {
  EXPECT_EQ(textWidth(nullptr, 16, 0), 0);
  EXPECT_EQ(textWidth("", 16, 0), 0);
  EXPECT_EQ(textWidth("Window", 0, 0), 0);
  EXPECT_EQ(textWidth("Window", 16, 0), textWidth("Win", 16, 0) + textWidth("dow", 16, 0));
  EXPECT_GT(textWidth("Window", 16, styleBold), textWidth("Window", 16, 0));
  EXPECT_NEAR(textWidth("Window", 32, 0), 2 * textWidth("Window", 16, 0), 6);
  EXPECT_LT(textWidth("i", 16, 0), textWidth("W", 16, 0));
  // Bytes without a letter of their own are set as '?'.
  EXPECT_EQ(textWidth("\x01\xC3", 16, 0), textWidth("??", 16, 0));
  // A text longer than any panel's is cut, not read to its end.
  const std::string longText(100000, 'x');
  EXPECT_EQ(textWidth(longText.c_str(), 16, 0), textWidth(longText.substr(0, 256).c_str(), 16, 0));
}

TEST(PanelFont, TextStaysInItsCellAndShowsItsColour) {
  PixelCanvas c = canvasOf(80, 24);
  drawText(c, 4, 4, 16, 0, "Window", kInk);
  const int width = textWidth("Window", 16, 0);
  int inked = 0, stray = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const bool inCell = x >= 4 && x < 4 + width && y >= 4 && y < 4 + 16;
      const Pixel p = pixelAt(c, x, y);
      if (!inCell && p != 0) ++stray;
      inked += p == pixelOf(kInk);
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(inked, 20);  // the stems are whole pixels of the colour
  // Underline and strike-out add a line across the word.
  PixelCanvas lined = canvasOf(80, 24);
  drawText(lined, 4, 4, 16, styleUnderline | styleStrikeOut, "Window", kInk);
  int more = 0;
  for (size_t i = 0; i < c.pixels.size(); ++i) more += lined.pixels[i] != c.pixels[i];
  EXPECT_GT(more, width);
  // Far outside the canvas: nothing, no fault.
  drawText(c, INT32_MIN, INT32_MAX - 8, 100, styleItalic, "Window", kInk);
  drawText(c, -1000000, 0, 127, 0, "Window", kInk);
}

using SoftwarePanelTest = testing::CoreFixture;

TEST_F(SoftwarePanelTest, ShowsThePanelAtTheWindowsPointsAtScalesOneAndTwo) {
  layoutControls(editorState, core, *this);
  for (int scale : {1, 2}) {
    for (float value : {0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(value));
      editorState.editorScale = static_cast<float>(scale);
      sendValue(0, value, true);
      editorState.fullRepaintCount = 1;
      PixelCanvas canvas;
      paintCanvas(canvas, editorState, core, *this);
      testing::expectPanelPicture(pictureOf(canvas), scale, value);
      if (scale == 2) {
        // The outline is as thick as the scale.
        EXPECT_EQ(pictureOf(canvas).at(1, 1), testing::kFrame);
        EXPECT_EQ(pictureOf(canvas).at(2, 2), testing::kBackground);
      }
    }
  }
}

TEST_F(SoftwarePanelTest, PartialRepaintRedrawsOnlyTheMarkedControls) {
  layoutControls(editorState, core, *this);
  PixelCanvas canvas;
  editorState.fullRepaintCount = 1;
  paintCanvas(canvas, editorState, core, *this);
  EXPECT_EQ(editorState.fullRepaintCount, 0);
  clearMarks();
  const Pixel spot = 0x010203;
  canvas.pixels[26 * static_cast<size_t>(canvas.width) + 66] = spot;  // in knob 1's box
  canvas.pixels[26 * static_cast<size_t>(canvas.width) + 6] = spot;   // in knob 0's box
  knob(0).changed = 1;
  paintCanvas(canvas, editorState, core, *this);
  EXPECT_NE(pixelAt(canvas, 6, 26), spot);
  EXPECT_EQ(pixelAt(canvas, 66, 26), spot);
  EXPECT_EQ(knob(0).changed, 0);
  // A canvas of another size (the scale changed) is painted whole.
  editorState.editorScale = 2.0f;
  paintCanvas(canvas, editorState, core, *this);
  EXPECT_EQ(canvas.width, 728);
  EXPECT_EQ(canvas.height, 208);
  EXPECT_EQ(pictureOf(canvas).at(4, 100), testing::kBackground);
}

}  // namespace
}  // namespace corvane
