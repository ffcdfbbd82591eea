// The arithmetic of one knob move.
#include "editor/drag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane {
namespace {

// Here dy counts upward, so right and up both raise the value. The component with the larger
// magnitude decides alone, and the other is dropped rather than added.
TEST(DragValue, MovesTurnTheKnobByTheLargerComponent) {
  struct Case {
    const char* what;
    float start;
    int32_t dx, dy;
    float factor;
    float expected;
  };
  const Case cases[] = {
      {"10 right, 3 up", 0.5f, 10, 3, 1.0f, 0.55f},
      {"same with Shift", 0.5f, 10, 3, kFineDragFactor, 0.51f},
      {"3 right, 10 up", 0.5f, 3, 10, 1.0f, 0.55f},
      {"10 right, 10 down: the tie goes to dx", 0.5f, 10, -10, 1.0f, 0.55f},
      {"10 left, 10 up: the tie goes to dx", 0.5f, -10, 10, 1.0f, 0.45f},
      {"down beats a smaller right", 0.5f, 2, -20, 1.0f, 0.4f},
      {"300 up stops at 1", 0.5f, 0, 300, 1.0f, 1.0f},
      {"300 left stops at 0", 0.5f, -300, 0, 1.0f, 0.0f},
      {"no move", 0.25f, 0, 0, 1.0f, 0.25f},
  };
  // A range of 200 pixels covers the whole of 0 to 1, so 10 pixels are 0.05, or 0.01 with the fine
  // factor of 0.2.
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(dragValue(c.start, c.dx, c.dy, c.factor, 200, 56), c.expected) << c.what;
}

TEST(DragValue, RangeZeroMeansThreeWidths) {
  // 3 x 56 = 168 pixels for the whole range: 84 pixels are half of it.
  EXPECT_FLOAT_EQ(dragValue(0.0f, 84, 0, 1.0f, 0, 56), 0.5f);
  EXPECT_FLOAT_EQ(dragValue(0.0f, 84, 0, 1.0f, 168, 56), 0.5f);
}

TEST(DragValue, NotANumberAndExtremesClamp) {
  EXPECT_EQ(dragValue(std::nanf(""), 10, 0, 1.0f, 200, 56), 0.0f);
  EXPECT_EQ(dragValue(0.5f, 10, 0, std::nanf(""), 200, 56), 0.0f);
  // INT32_MIN has no positive counterpart in int32_t, so a plain negation to compare magnitudes
  // would overflow. The sign has to survive and lead to 0.
  EXPECT_EQ(dragValue(0.5f, INT32_MIN, 0, 1.0f, 200, 56), 0.0f);
  EXPECT_EQ(dragValue(0.5f, 0, INT32_MIN, 1.0f, 200, 56), 0.0f);
  EXPECT_EQ(dragValue(0.5f, INT32_MAX, 0, 1.0f, 200, 56), 1.0f);
  // Even without a move, a start beyond the range is pulled back to 1.
  EXPECT_EQ(dragValue(2.0f, 0, 0, 1.0f, 200, 56), 1.0f);
}

TEST(DragValue, FineFactorFollowsShift) {
  EXPECT_EQ(dragFactor(true), 0.2f);
  EXPECT_EQ(dragFactor(false), 1.0f);
}

}  // namespace
}  // namespace corvane
