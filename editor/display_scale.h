// The editor's size on today's displays: the scale it draws at, from the
// display's dots per inch.
#pragma once

#include <cstdint>

namespace corvane {

// The dots per inch at which the panel is drawn at its layout size.
constexpr double kBaseDpi = 96.0;
constexpr float kMinimumScale = 1.0f;
constexpr float kMaximumScale = 3.0f;

// The scale for a display of dpi dots per inch: dpi / 96, rounded to the
// nearest quarter and kept between 1 and 3. Zero, negative or non-finite
// dots per inch (an unknown display) give 1.
float scaleForDpi(double dpi);

// The Xft.dpi entry of an X resource text ("Xft.dpi:\t192\n" among other
// lines, as the RESOURCE_MANAGER property holds it); 0 when the text is null,
// has no such entry or the entry is not a number.
double xftDpi(const char* resources);

// The width of a line that is one pixel at scale 1: the scale rounded to whole
// pixels, at least one.
int32_t hairlineWidth(float scale);

}  // namespace corvane
