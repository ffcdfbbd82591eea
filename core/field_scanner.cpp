// A small scanner with sscanf's matching rules for %d, %f, blanks and literal
// characters; sscanf itself is undefined for an out-of-range %d.
#include "core/field_scanner.h"

#include <cstdlib>

#include "dsp/numeric.h"

namespace corvane {

namespace {

// The characters isspace accepts in the C locale.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* skipBlanks(const char* text) {
  while (isBlank(*text)) ++text;
  return text;
}

// Optional sign and at least one digit; the magnitude stops growing once it is
// past the int32 range, so any number of digits is safe.
const char* scanInteger(const char* text, int32_t& value) {
  constexpr int64_t kBeyondInt32 = int64_t{1} << 32;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return nullptr;
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (magnitude < kBeyondInt32) magnitude = magnitude * 10 + (*text - '0');
  }
  value = saturateToInt32(negative ? -magnitude : magnitude);
  return text;
}

const char* scanFloat(const char* text, float& value) {
  char* end = nullptr;
  float parsed = std::strtof(text, &end);
  if (end == text) return nullptr;
  value = parsed;
  return end;
}

}  // namespace

int scanFields(const char* text, const char* format, ScannedValue* values, int maxValues) {
  int count = 0;
  while (*format != 0) {
    char directive = *format++;
    if (isBlank(directive)) {
      text = skipBlanks(text);
      continue;
    }
    if (directive != '%') {
      if (*text != directive) break;
      ++text;
      continue;
    }
    char conversion = *format++;
    if ((conversion != 'd' && conversion != 'f') || count >= maxValues) break;
    ScannedValue& out = values[count];
    text = skipBlanks(text);
    out = ScannedValue{conversion == 'f', 0, 0.0f};
    text = out.isFloat ? scanFloat(text, out.real) : scanInteger(text, out.integer);
    if (text == nullptr) break;
    ++count;
  }
  return count;
}

}  // namespace corvane
