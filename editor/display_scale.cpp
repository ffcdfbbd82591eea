#include "editor/display_scale.h"

#include <cmath>
#include <cstring>

#include "dsp/numeric.h"

namespace corvane {

namespace {

constexpr double kStepsPerUnit = 4.0;  // quarters
constexpr char kXftDpiName[] = "Xft.dpi";
constexpr int kMaxDigits = 12;  // more is no display's

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value of the entry whose line starts at line, when its name is Xft.dpi.
double entryValue(const char* line) {
  const char* p = line;
  while (isBlank(*p)) ++p;
  if (std::strncmp(p, kXftDpiName, sizeof kXftDpiName - 1) != 0) return 0.0;
  p += sizeof kXftDpiName - 1;
  while (isBlank(*p)) ++p;
  if (*p != ':') return 0.0;
  ++p;
  while (isBlank(*p)) ++p;
  // Read by hand: strtod follows the host's locale, whose decimal point may
  // be a comma.
  double dpi = 0.0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < kMaxDigits; ++p, ++digits)
    dpi = dpi * 10.0 + (*p - '0');
  if (*p == '.') {
    double unit = 0.1;
    for (++p; *p >= '0' && *p <= '9' && digits < kMaxDigits; ++p, ++digits, unit /= 10.0)
      dpi += unit * (*p - '0');
  }
  while (isBlank(*p)) ++p;
  if (digits == 0 || (*p != '\0' && *p != '\n')) return 0.0;
  return dpi;
}

}  // namespace

float scaleForDpi(double dpi) {
  if (!std::isfinite(dpi) || dpi <= 0.0) return kMinimumScale;
  const double steps = std::floor(dpi / kBaseDpi * kStepsPerUnit + 0.5);
  const double scale = steps / kStepsPerUnit;
  if (scale < kMinimumScale) return kMinimumScale;
  if (scale > kMaximumScale) return kMaximumScale;
  return static_cast<float>(scale);
}

double xftDpi(const char* resources) {
  if (!resources) return 0.0;
  // The last entry wins, as in the resource database.
  double found = 0.0;
  for (const char* line = resources; *line;) {
    const double value = entryValue(line);
    if (value > 0.0) found = value;
    const char* next = std::strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return found;
}

int32_t hairlineWidth(float scale) {
  const int32_t width = truncToInt32(scale + 0.5f);
  return width < 1 ? 1 : width;
}

}  // namespace corvane
