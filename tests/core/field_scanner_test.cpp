// The scanf-style field reader behind the sound-design file.
#include "core/field_scanner.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace corvane {
namespace {

struct ScanCase {
  const char* text;
  const char* format;
  std::vector<double> expected;  // every value that must be stored, in order
};

TEST(FieldScanner, MatchesScanfRules) {
  const ScanCase cases[] = {
      {"12, 34", "%d, %d", {12, 34}},
      {"12,34", "%d, %d", {12, 34}},           // a blank matches no whitespace too
      {"  \t-7 ,\n\n 8", "%d , %d", {-7, 8}},  // and any run of it
      {"+5 ,6", "%d, %d", {5}},                // a literal must match exactly
      {"5", "%d, %d,", {5}},                   // the end of text stops the scan
      {"5, x", "%d, %d", {5}},
      {"", "%d", {}},
      {"-", "%d", {}},
      {"+x", "%d", {}},
      {"abc", "%f", {}},
      {"12abc, 3", "%d, %d", {12}},
      {"1.5e3, -0.25,", "%f, %f,", {1500, -0.25}},
      {"7, 2.5, 3", "%d, %f, %d", {7, 2.5, 3}},
      {"3.9, 1", "%d, %d", {3}},  // %d stops at the point
      {"2147483647, -2147483648", "%d, %d", {INT32_MAX, INT32_MIN}},
      {"2147483648, -2147483649", "%d, %d", {INT32_MAX, INT32_MIN}},
      {"99999999999999999999999999999", "%d", {INT32_MAX}},
      {"-00000000000000000000000000012", "%d", {-12}},
      {"1 2 3 4", "%d %d %d %d", {1, 2, 3}},  // no more than maxValues (3 here)
      {"1 2", "%d %q", {1}},                  // an unknown conversion stops
      {"1 2", "%d %", {1}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.text);
    ScannedValue values[3] = {};
    int count = scanFields(c.text, c.format, values, 3);
    ASSERT_EQ(count, static_cast<int>(c.expected.size()));
    for (int i = 0; i < count; ++i) {
      if (values[i].isFloat)
        EXPECT_EQ(values[i].real, static_cast<float>(c.expected[i])) << i;
      else
        EXPECT_EQ(values[i].integer, static_cast<int32_t>(c.expected[i])) << i;
    }
  }
}

TEST(FieldScanner, FloatsFollowStrtof) {
  ScannedValue values[3] = {};
  ASSERT_EQ(scanFields("inf, -1e99, 1e-99", "%f, %f, %f", values, 3), 3);
  EXPECT_TRUE(std::isinf(values[0].real) && values[0].real > 0);
  EXPECT_TRUE(std::isinf(values[1].real) && values[1].real < 0);
  EXPECT_EQ(values[2].real, 0.0f);
  ASSERT_EQ(scanFields("nan", "%f", values, 3), 1);
  EXPECT_TRUE(std::isnan(values[0].real));
}

}  // namespace
}  // namespace corvane
