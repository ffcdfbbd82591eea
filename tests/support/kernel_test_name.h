// A sound kernel's name as a test name can hold it (gtest allows no '-').
#pragma once

#include <string>

#include "engine/sound_kernels.h"

namespace corvane {

inline std::string kernelTestName(int index) {
  std::string name = kernelNameAt(index);
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

}  // namespace corvane
