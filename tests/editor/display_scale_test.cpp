// The editor's scale from the display: dots per inch to quarter steps, the
// X resource that carries them, and the width of a scaled one-pixel line.
#include "editor/display_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace corvane {
namespace {

TEST(DisplayScale, DotsPerInchRoundToQuartersBetweenOneAndThree) {
  const struct {
    double dpi;
    float scale;
  } cases[] = {
      {96.0, 1.0f},
      {120.0, 1.25f},
      {144.0, 1.5f},
      {168.0, 1.75f},
      {192.0, 2.0f},
      {288.0, 3.0f},
      {107.0, 1.0f},
      {108.0, 1.25f},  // 1.125, half a step, goes up
      {200.0, 2.0f},
      {72.0, 1.0f},
      {384.0, 3.0f},
      {1.0e12, 3.0f},
      {0.0, 1.0f},
      {-96.0, 1.0f},
      {std::numeric_limits<double>::quiet_NaN(), 1.0f},
      {std::numeric_limits<double>::infinity(), 1.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(scaleForDpi(c.dpi), c.scale) << c.dpi;
}

TEST(DisplayScale, XftDpiIsReadFromTheResourceText) {
  const struct {
    const char* text;
    double dpi;
  } cases[] = {
      {"Xft.dpi:\t192\n", 192.0},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144.0},
      {"  Xft.dpi :  120.5  \n", 120.5},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192.0},  // the last entry wins
      {"Xft.dpi:\t192", 192.0},                  // no final newline
      {"Xft.dpix:\t192\n", 0.0},
      {"Xft.dpi:\n", 0.0},
      {"Xft.dpi:\tlarge\n", 0.0},
      {"Xft.dpi:\t1e3\n", 0.0},
      {"Xft.dpi:\t-96\n", 0.0},
      {"Xft.dpi:\t9999999999999999999999\n", 0.0},  // more digits than any display's
      {"Xft.dpi\t192\n", 0.0},
      {"", 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(xftDpi(c.text), c.dpi) << c.text;
  EXPECT_EQ(xftDpi(nullptr), 0.0);
}

TEST(DisplayScale, HairlinesRoundToWholePixels) {
  const struct {
    float scale;
    int32_t width;
  } cases[] = {{1.0f, 1}, {1.25f, 1}, {1.5f, 2},  {2.0f, 2},
               {2.5f, 3}, {3.0f, 3},  {0.25f, 1}, {std::nanf(""), 1}};
  for (const auto& c : cases) EXPECT_EQ(hairlineWidth(c.scale), c.width) << c.scale;
}

}  // namespace
}  // namespace corvane
