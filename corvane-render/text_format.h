// printf-style formatting into a std::string, for messages and reports.
#pragma once

#include <cstdio>
#include <string>

namespace render {

// Formats like snprintf; output longer than 1023 characters is cut.
template <typename... Args>
std::string formatText(const char* fmt, Args... args) {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}

}  // namespace render
