/*
 * Checks how the text of a program request becomes an index into the name list, or -1, and how a
 * 32-bit plug-in id is shown as four characters.
 */
#include "corvane-render/plugin_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using render::findProgram;

TEST(ProgramLookup, NumbersThenExactNamesThenNamesIgnoringCase) {
  // "alto sax" stands before "Alto Sax" so that "ALTO SAX" gives 1, the first match ignoring case,
  // while the exact "Alto Sax" gives 2.
  const std::vector<std::string> names{"Bright Lead", "alto sax", "Alto Sax", "", "7"};
  const struct {
    const char* request;
    int expected;
  } cases[] = {
      {"0", 0},        {"4", 4},        {"5", -1},          {"-1", -1},   {"Alto Sax", 2},
      {"alto sax", 1}, {"ALTO SAX", 1}, {"bright lead", 0}, {"Alto", -1}, {"Alto Sax ", -1},
      {"", 3},         {"7", -1},  // a number, and program 7 does not exist
  };
  for (const auto& c : cases) EXPECT_EQ(findProgram(names, c.request), c.expected) << c.request;
}

TEST(ProgramLookup, UniqueIdShowsPrintableCharacters) {
  EXPECT_EQ(render::uniqueIdText(0x71757643), "'quvC'");
  // Bytes are shown from the highest down: 00 and FF become dots, 41 is 'A', and 01 is a dot.
  EXPECT_EQ(render::uniqueIdText(0x00FF4101), "'..A.'");
}
