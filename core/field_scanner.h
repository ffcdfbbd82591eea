// scanf-style reading of one line of numbers, without scanf's undefined
// behaviour on numbers too large for their type. Used for the sound-design file.
#pragma once

#include <cstdint>

namespace corvane {

// One value read for a %d (int32, saturated) or a %f (float) conversion.
struct ScannedValue {
  bool isFloat;
  int32_t integer;
  float real;
};

// Reads text against format the way sscanf does: a blank in the format matches
// any run of whitespace (none included), other characters must match exactly,
// %d reads an optionally signed decimal integer (saturating at the int32
// limits), %f a float as strtof does; both conversions first skip whitespace.
// Stops at the first mismatch, at the end of text, or after maxValues values;
// returns the number of values stored. Any other % sequence stops the scan.
int scanFields(const char* text, const char* format, ScannedValue* values, int maxValues);

}  // namespace corvane
