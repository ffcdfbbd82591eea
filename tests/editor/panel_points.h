// The points of the editor's picture that every painter's tests check (GDI's
// under Wine, the software painter's natively), at a scale of one or two
// (every layout coordinate doubled, as the panel is at 192 dots per inch).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace corvane::testing {

// Colours as GDI gives them: 0x00BBGGRR.
constexpr uint32_t kBackground = 0x888888;
constexpr uint32_t kFrame = 0x555555;
constexpr uint32_t kLabelFill = 0xBBBBBB;
constexpr uint32_t kLabelText = 0x553333;
constexpr uint32_t kTrack = 0x555555;
constexpr uint32_t kKnob0Fill = 0x5555FF;
constexpr uint32_t kKnob0Accent = 0x080855;
constexpr uint32_t kKnob0Pointer = 0x6E6EFF;  // the fill shaded by 1.3

// Ring of the value arc of the first knob: centre (32, 52), radius 25.
struct RingPoint {
  const char* where;
  int x, y;
};
constexpr RingPoint kLeft{"180 degrees", 7, 52};
constexpr RingPoint kUpperLeft{"135 degrees", 14, 34};
constexpr RingPoint kUpperRight{"45 degrees", 49, 34};
constexpr RingPoint kRight{"0 degrees", 57, 52};
constexpr RingPoint kBottom{"270 degrees", 32, 77};

// Checks the panel's frame, labels, texts and the first knob showing value
// (0, 0.5 or 1); k is the scale. A picture has width, height and at(x, y) in
// GDI's colours.
template <typename Picture>
void expectPanelPicture(const Picture& p, int k, float value) {
  ASSERT_EQ(p.width, 364 * k);
  ASSERT_EQ(p.height, 104 * k);
  auto at = [&](int x, int y) { return p.at(x * k, y * k); };
  // Pixels of a colour in a box of layout units (right and bottom excluded).
  auto count = [&](uint32_t c, int l, int t, int r, int b) {
    int n = 0;
    for (int y = t * k; y < b * k; ++y)
      for (int x = l * k; x < r * k; ++x) n += p.at(x, y) == c;
    return n;
  };
  const int area = k * k;
  EXPECT_EQ(p.at(0, 0), kFrame);
  EXPECT_EQ(p.at(p.width - 1, p.height - 1), kFrame);
  EXPECT_EQ(at(2, 50), kBackground);
  EXPECT_EQ(at(242, 12), kBackground);
  EXPECT_EQ(at(4, 2), kFrame);  // the title's outline
  EXPECT_EQ(at(6, 5), kLabelFill);
  EXPECT_GT(count(kLabelText, 5, 3, 239, 21), 50 * area);    // the effect name
  EXPECT_GT(count(kLabelText, 245, 3, 359, 21), 20 * area);  // "Filter"
  EXPECT_GT(count(kLabelText, 5, 83, 59, 101), 20 * area);   // "Window"
  EXPECT_EQ(at(32, 66), kKnob0Fill);                         // the body below the text
  const uint32_t upTo = value > 0.0f ? kKnob0Accent : kTrack;
  EXPECT_EQ(at(kLeft.x, kLeft.y), upTo) << kLeft.where;
  EXPECT_EQ(at(kUpperLeft.x, kUpperLeft.y), upTo) << kUpperLeft.where;
  const uint32_t past = value >= 1.0f ? kKnob0Accent : kTrack;
  EXPECT_EQ(at(kUpperRight.x, kUpperRight.y), past) << kUpperRight.where;
  EXPECT_EQ(at(kRight.x, kRight.y), past) << kRight.where;
  EXPECT_EQ(at(kBottom.x, kBottom.y), kBackground) << kBottom.where;
  // The value text sits over the middle of the knob in the accent colour.
  EXPECT_GT(count(kKnob0Accent, 20, 44, 45, 61), 5 * area);
  if (value == 0.0f) {
    // No value arc at all: the accent appears only in the text.
    EXPECT_EQ(count(kKnob0Accent, 4, 24, 60, 43), 0);
    EXPECT_EQ(count(kKnob0Accent, 4, 62, 60, 80), 0);
  }
  if (value == 0.5f) {
    EXPECT_EQ(at(32, 30), kKnob0Pointer);
  }
}

}  // namespace corvane::testing
