// The arithmetic of a knob drag: how far one pointer move turns a knob.
#pragma once

#include <cstdint>

namespace corvane {

constexpr float kFineDragFactor = 0.2f;  // with Shift held
constexpr float kNormalDragFactor = 1.0f;

// The fine factor for the Shift key's state.
inline float dragFactor(bool shiftDown) { return shiftDown ? kFineDragFactor : kNormalDragFactor; }

// The knob's value after a pointer move of (dx right, dy up) pixels: the
// larger of the two moves counts (a tie goes to dx), travel is range pixels
// for the whole scale (0: three widths), and the result is clamped to 0..1
// with not-a-number going to 0.
float dragValue(float value, int32_t dx, int32_t dy, float factor, int32_t range,
                int32_t scaledWidth);

}  // namespace corvane
